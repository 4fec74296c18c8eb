// DWString: the system's UTF-16 string (char16_t code units), used at the
// user interface and where a wide operating-system name is needed. Always
// owns a NUL-terminated buffer; a default one already holds 512 units.
// Not thread-safe: one owner at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/DString.h"

class DWString {
  public:
    // Growth that cannot allocate throws DOutOfMemory and keeps the old text.
    DWString();  // capacity 512
    explicit DWString(int32_t capacity);
    DWString(const char16_t* wide, int32_t n = -1);  // NOLINT
    DWString(std::u16string_view wide);
    explicit DWString(const char* utf8, int32_t n = -1);  // UTF-8 to UTF-16
    explicit DWString(const DString& utf8);
    DWString(const DWString& other);
    DWString(DWString&& other) noexcept;
    DWString& operator=(const DWString& other);
    DWString& operator=(DWString&& other) noexcept;
    ~DWString();

    uint32_t Length() const { return length_; }
    int32_t Capacity() const { return capacity_; }
    // Never null: a moved-from string reads as "".
    const char16_t* c_str() const { return buffer_ ? buffer_ : u""; }
    char16_t* Buffer() { return buffer_; }
    std::u16string_view view() const { return std::u16string_view(c_str(), length_); }
    std::u16string u16str() const { return std::u16string(view()); }
    bool IsEmpty() const { return length_ == 0; }
    char16_t operator[](uint32_t i) const { return c_str()[i]; }

    void Reserve(int32_t n);  // when capacity <= n: exactly n, text kept
    void Clear();
    void Assign(const char16_t* wide, int32_t n = -1);
    // When length + n >= capacity, grows to capacity + length + n.
    void Append(const char16_t* units, int32_t n);
    void Append(const char16_t* wide);
    void Append(char16_t c);
    void AppendInt(int32_t n);
    void Insert(const char16_t* text, int32_t position);
    // Replaces find until none is left, searching again from the start; does
    // nothing when the replacement itself holds find.
    void ReplaceAll(const char16_t* find, const char16_t* replacement);
    void Truncate(int32_t n);  // same rule as DString::Truncate
    bool IsBlank() const;      // empty or only the five white-space units
    // UTF-8 to UTF-16. A valid four-byte sequence becomes a surrogate pair; the
    // three-byte form of a surrogate decodes to that surrogate (except where
    // the result would read back differently); a byte that is not part of
    // valid UTF-8 becomes U+DC80..U+DCFF (U+DC00 + byte), which DString's
    // encoder turns back into the same byte. So every byte string comes back
    // unchanged through AssignFromUtf8 and ToUtf8. Never reads past n bytes.
    void AssignFromUtf8(const char* bytes, int32_t n = -1);
    void ToLower();  // by FoldCase
    // Sets the length from the buffer's NUL after a caller wrote into Buffer().
    void SetLengthFromBuffer();
    // UTF-8 form of this text (same bytes for every name the round trip keeps).
    DString ToUtf8() const { return DString(buffer_, static_cast<int32_t>(length_)); }

    bool operator==(const DWString& other) const { return view() == other.view(); }
    bool operator==(const char16_t* wide) const {
        return view() == std::u16string_view(wide ? wide : u"");
    }

  private:
    void Grow(int32_t n);  // throws DOutOfMemory, keeping the old text
    void MakeRoomFor(int64_t n);

    char16_t* buffer_ = nullptr;
    uint32_t length_ = 0;
    int32_t capacity_ = 0;
};

// Simple lower-case folding of one UTF-16 unit: ASCII, Latin-1, Latin
// Extended-A, basic Greek and Cyrillic; other units are returned unchanged.
char16_t FoldCase(char16_t c);
// Compares two NUL-terminated wide texts ignoring case by FoldCase: <0, 0, >0.
int CompareNoCase(const char16_t* a, const char16_t* b);
// Length of a NUL-terminated wide text (0 for null).
int32_t WideLength(const char16_t* text);
// True for null, empty or only the five white-space units of DString's IsBlank.
bool IsBlank(const char16_t* text);
