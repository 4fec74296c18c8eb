// DString: the system's 8-bit string, holding UTF-8 by convention. A plain
// value type with an explicit capacity and an always NUL-terminated buffer;
// growth is exact on Reserve and additive on Append, so callers that build
// long texts reserve up front. It may wrap a caller's buffer without owning
// it until the first growth. Not thread-safe: one owner at a time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

// Raised when string growth cannot allocate; the string keeps its old text.
class DOutOfMemory : public std::bad_alloc {
  public:
    const char* what() const noexcept override { return "Out of memory"; }
};

class DString {
  public:
    DString();  // capacity 1024
    // Capacity n, empty. When n bytes cannot be allocated the buffer stays
    // null and the string reads as "" until it grows.
    explicit DString(int32_t capacity);
    // Copies of a text: capacity and length both become its length.
    DString(const char* text);              // NOLINT: NUL-terminated; null = ""
    DString(const char* bytes, int32_t n);  // n bytes (n < 0: up to the NUL)
    DString(std::string_view text);
    // UTF-16 to UTF-8 (see AssignFromWideUtf8); reserves n * 5 + 12 bytes.
    DString(const char16_t* wide, int32_t n = -1);
    // Wraps a caller's buffer of size bytes without owning it: capacity
    // size - 1. With holdsText the length is that of the text already there
    // (capacity raised to it if needed); otherwise the buffer is emptied. A
    // null buffer, or one too small to hold a byte, is replaced by an owned
    // one of max(size, 512). The first growth moves the text to an owned
    // buffer; the caller's is never freed.
    DString(char* buffer, int32_t size, bool holdsText);
    DString(const DString& other);  // capacity = the other's length
    DString(DString&& other) noexcept;
    DString& operator=(const DString& other);
    DString& operator=(DString&& other) noexcept;
    DString& operator=(const char* text);
    ~DString();

    int32_t Length() const { return length_; }
    int32_t Capacity() const { return capacity_; }
    bool OwnsBuffer() const { return ownsBuffer_ != 0; }
    // Never null: a string without a buffer reads as "".
    const char* c_str() const { return buffer_ ? buffer_ : ""; }
    char* Buffer() { return buffer_; }  // may be null after a failed allocation
    std::string str() const { return std::string(c_str(), static_cast<size_t>(length_)); }
    std::string_view view() const {
        return std::string_view(c_str(), static_cast<size_t>(length_));
    }
    bool IsEmpty() const { return length_ == 0; }
    char operator[](int32_t i) const { return c_str()[i]; }

    // Growth that cannot allocate throws DOutOfMemory and keeps the old text.
    void Allocate(int32_t n);  // drops the text; a fresh owned buffer of n
    void Reserve(int32_t n);   // when capacity <= n: exactly n, text kept
    void Clear();
    // Assigning a string's own buffer does nothing; part of it is fine.
    void Assign(const char* text);
    void Assign(const char* bytes, int32_t n);
    void Assign(const DString& other);
    // When length + n >= capacity, grows to capacity + length + n. The
    // bytes may be part of this string's own text.
    void Append(const char* bytes, int32_t n);
    void Append(const char* text);
    void Append(const DString& other) { Append(other.c_str(), other.Length()); }
    void Append(std::string_view text) { Append(text.data(), static_cast<int32_t>(text.size())); }
    void Append(char c);  // when full, grows to 2 * capacity + 1
    void AppendInt(int32_t n);
    // position >= length appends; an empty text does nothing.
    void Insert(const char* text, int32_t position);
    // n >= 0 keeps at most n bytes; n < 0 cuts -n bytes from the end.
    void Truncate(int32_t n);
    void Trim();  // space, tab, line feed, carriage return, form feed
    // ASCII letters only, whatever the locale: other bytes are parts of
    // UTF-8 sequences.
    void ToUpper();
    void ToLower();
    int32_t FindChar(char c) const;  // first index, or -1 (always -1 for NUL)
    bool IsBlank() const;
    // Sets the length from the buffer's NUL after a caller wrote into Buffer().
    void SetLengthFromBuffer();

    // UTF-16 to UTF-8. A valid surrogate pair becomes one four-byte sequence;
    // a lone U+DC80..U+DCFF becomes the single byte 0x80..0xFF it stands for
    // (the decoder's form of a byte that is not valid UTF-8); any other lone
    // surrogate becomes its three-byte form. Null or empty input empties the
    // string. The text stops at the first NUL unit.
    void AssignFromWideUtf8(const char16_t* wide, int32_t n = -1);
    // UTF-16 to the 8-bit "ANSI" code page. This platform has none, so the
    // code page is Latin-1: U+0000..U+00FF become that byte, every other
    // character (a surrogate pair counts as one) becomes "$".
    void AssignFromWideAnsi(const char16_t* wide, int32_t n = -1);
    // Reads one line of at most capacity - 1 bytes and removes trailing white
    // space; false (and empty) at the end of the stream.
    bool ReadLine(FILE* stream);

    bool operator==(const DString& other) const { return view() == other.view(); }
    bool operator==(const char* text) const { return view() == std::string_view(text ? text : ""); }

  private:
    void Grow(int32_t n);  // the allocation step of Reserve; throws DOutOfMemory
    void CopyConstruct(const char* bytes, int32_t n);
    // Grows so that n more bytes fit after the text, by the additive rule.
    void MakeRoomFor(int64_t n);

    int32_t length_ = 0;
    int32_t capacity_ = 0;
    char* buffer_ = nullptr;
    int32_t ownsBuffer_ = 0;
};

// Free functions on 8-bit text.
// True for null, "" or only space, tab, line feed, carriage return, form feed.
bool IsBlank(const char* text);
// True when n < 1 or each of the first n bytes (n = -1: up to the NUL) is <= 127.
bool IsAscii(const char* text, int32_t n = -1);
// First place where needle occurs ignoring ASCII case; null when either is null or "".
const char* FindNoCase(const char* haystack, const char* needle);
// Copies at most size - 1 bytes and always terminates (when size >= 1).
void CopyBounded(char* destination, const char* source, int32_t size);
// The five white-space bytes of IsBlank and Trim.
inline bool IsBlankChar(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
