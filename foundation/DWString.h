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
    const char16_t* c_str() const { return buffer_; }
    char16_t* Buffer() { return buffer_; }
    std::u16string_view view() const { return std::u16string_view(buffer_, length_); }
    bool IsEmpty() const { return length_ == 0; }
    char16_t operator[](uint32_t i) const { return buffer_[i]; }

    void Reserve(int32_t n);
    void Clear();
    void Assign(const char16_t* wide, int32_t n = -1);
    void Append(const char16_t* units, int32_t n);
    void Append(const char16_t* wide);
    void Append(char16_t c);
    void AppendInt(int32_t n);
    void Insert(const char16_t* text, int32_t position);
    void ReplaceAll(const char16_t* find, const char16_t* replacement);
    void Truncate(int32_t n);  // same rule as DString::Truncate
    bool IsBlank() const;
    void AssignFromUtf8(const char* bytes, int32_t n = -1);
    // UTF-8 form of this text (same bytes for every name the round trip keeps).
    DString ToUtf8() const { return DString(buffer_, static_cast<int32_t>(length_)); }

    bool operator==(const DWString& other) const { return view() == other.view(); }
    bool operator==(const char16_t* wide) const { return view() == std::u16string_view(wide ? wide : u""); }

private:
    char16_t* buffer_ = nullptr;
    uint32_t length_ = 0;
    int32_t capacity_ = 0;
};
