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
    DString();                                   // capacity 1024
    explicit DString(int32_t capacity);          // capacity n, empty
    DString(const char* text);                   // NOLINT: copy of a NUL-terminated text; null = ""
    DString(const char* bytes, int32_t n);       // copy of n bytes
    DString(std::string_view text);
    DString(const char16_t* wide, int32_t n = -1);  // UTF-16 to UTF-8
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
    std::string_view view() const { return std::string_view(c_str(), static_cast<size_t>(length_)); }
    bool IsEmpty() const { return length_ == 0; }
    char operator[](int32_t i) const { return buffer_[i]; }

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

    void AssignFromWideUtf8(const char16_t* wide, int32_t n = -1);
    void AssignFromWideAnsi(const char16_t* wide, int32_t n = -1);
    // Reads one line of at most capacity - 1 bytes; false at end of stream.
    bool ReadLine(FILE* stream);

    bool operator==(const DString& other) const { return view() == other.view(); }
    bool operator==(const char* text) const { return view() == std::string_view(text ? text : ""); }

private:
    void Grow(int32_t n);  // the allocation step of Reserve; throws DOutOfMemory

    int32_t length_ = 0;
    int32_t capacity_ = 0;
    char* buffer_ = nullptr;
    int32_t ownsBuffer_ = 0;
};

// Free functions on 8-bit text.
bool IsBlank(const char* text);
bool IsAscii(const char* text, int32_t n = -1);
const char* FindNoCase(const char* haystack, const char* needle);
void CopyBounded(char* destination, const char* source, int32_t size);
