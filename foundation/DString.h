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
    DString();                              // capacity 1024
    explicit DString(int32_t capacity);     // capacity n, empty
    DString(const char* text);              // NOLINT: copy of a NUL-terminated text; null = ""
    DString(const char* bytes, int32_t n);  // copy of n bytes
    DString(std::string_view text);
    DString(const char16_t* wide, int32_t n = -1);        // UTF-16 to UTF-8
    DString(char* buffer, int32_t size, bool holdsText);  // wraps a caller's buffer
    DString(const DString& other);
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

    void Allocate(int32_t n);
    void Reserve(int32_t n);
    void Clear();
    void Assign(const char* text);
    void Assign(const char* bytes, int32_t n);
    void Assign(const DString& other);
    void Append(const char* bytes, int32_t n);
    void Append(const char* text);
    void Append(const DString& other) { Append(other.c_str(), other.Length()); }
    void Append(std::string_view text) { Append(text.data(), static_cast<int32_t>(text.size())); }
    void Append(char c);
    void AppendInt(int32_t n);
    void Insert(const char* text, int32_t position);
    void Truncate(int32_t n);
    void Trim();
    void ToUpper();
    void ToLower();
    int32_t FindChar(char c) const;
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
    // Reads one line of at most capacity - 1 bytes; false at end of stream.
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
