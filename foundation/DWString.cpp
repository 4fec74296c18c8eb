/*
 * Holds UTF-16 text in one heap buffer of capacity_ + 1 units, where the extra unit always has
 * room for the closing NUL. Growth runs through Reserve into Grow, which copies the text and its
 * NUL into a fresh buffer. MakeRoomFor picks an additive target, and the single-unit Append
 * doubles the capacity. A source that may lie in the string's own buffer is moved in place, found
 * again by its offset after growth, or copied out first. A moved-from string has a null buffer and
 * gets one again at its next growth or assignment.
 */
#include "foundation/DWString.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "platform/Utf8.h"

namespace {

// Caps capacity in units so that length + n stays within int32 and the byte size of n + 1 units
// does too.
constexpr int64_t kMaxCapacity = std::numeric_limits<int32_t>::max() / 2 - 1;

// Allocates n units plus one for the NUL. A negative or oversized n gives null, which the callers
// turn into DOutOfMemory.
char16_t* AllocateUnits(int64_t n) {
    if (n < 0 || n > kMaxCapacity) return nullptr;
    return new (std::nothrow) char16_t[static_cast<size_t>(n) + 1];
}

// Only units below 0x80 are tested, so no wider unit counts as white space.
bool IsBlankUnit(char16_t c) {
    return c < 0x80 && IsBlankChar(c);
}

// Decodes n bytes into out, which has room for n units and the NUL after
// them; returns the units written.
uint32_t DecodeUtf8(const char* in, int32_t n, char16_t* out) {
    size_t units = Utf8::ToUtf16(std::string_view(in, static_cast<size_t>(n)), out);
    out[units] = 0;
    return static_cast<uint32_t>(units);
}

}  // namespace

DWString::DWString() : DWString(static_cast<int32_t>(512)) {}

DWString::DWString(int32_t capacity) {
    if (capacity < 0) capacity = 0;
    buffer_ = AllocateUnits(capacity);
    if (buffer_ == nullptr) throw DOutOfMemory();
    buffer_[0] = 0;
    capacity_ = capacity;
}

// Capacity equals the copied length exactly, so the first Append grows the buffer.
DWString::DWString(const char16_t* wide, int32_t n) {
    if (wide != nullptr && n < 0) n = WideLength(wide);
    if (wide == nullptr || n < 0) n = 0;
    buffer_ = AllocateUnits(n);
    if (buffer_ == nullptr) throw DOutOfMemory();
    if (n > 0) std::memcpy(buffer_, wide, static_cast<size_t>(n) * sizeof(char16_t));
    buffer_[n] = 0;
    length_ = static_cast<uint32_t>(n);
    capacity_ = n;
}

DWString::DWString(std::u16string_view wide)
    : DWString(wide.data(), static_cast<int32_t>(std::min<size_t>(wide.size(), kMaxCapacity))) {}

// Capacity is n + 1 units, since decoding yields at most one unit per byte.
DWString::DWString(const char* utf8, int32_t n) {
    if (utf8 != nullptr && n < 0) n = static_cast<int32_t>(std::strlen(utf8));
    if (utf8 == nullptr || n < 0) n = 0;
    buffer_ = AllocateUnits(static_cast<int64_t>(n) + 1);
    if (buffer_ == nullptr) throw DOutOfMemory();
    buffer_[0] = 0;
    capacity_ = n + 1;
    if (n > 0) {
        length_ = DecodeUtf8(utf8, n, buffer_);
    }
}

DWString::DWString(const DString& utf8) : DWString(utf8.c_str(), utf8.Length()) {}

DWString::DWString(const DWString& other)
    : DWString(other.c_str(), static_cast<int32_t>(other.length_)) {}

DWString::DWString(DWString&& other) noexcept
    : buffer_(other.buffer_), length_(other.length_), capacity_(other.capacity_) {
    other.buffer_ = nullptr;
    other.length_ = 0;
    other.capacity_ = 0;
}

DWString& DWString::operator=(const DWString& other) {
    if (this != &other) Assign(other.c_str(), static_cast<int32_t>(other.length_));
    return *this;
}

DWString& DWString::operator=(DWString&& other) noexcept {
    if (this == &other) return *this;
    delete[] buffer_;
    buffer_ = other.buffer_;
    length_ = other.length_;
    capacity_ = other.capacity_;
    other.buffer_ = nullptr;
    other.length_ = 0;
    other.capacity_ = 0;
    return *this;
}

DWString::~DWString() {
    delete[] buffer_;
}

// Copies length_ + 1 units so the NUL moves too. Reserve never passes a size below length_.
void DWString::Grow(int32_t n) {
    char16_t* fresh = AllocateUnits(n);
    if (fresh == nullptr) throw DOutOfMemory();
    if (buffer_ != nullptr) {
        std::memcpy(fresh, buffer_, (static_cast<size_t>(length_) + 1) * sizeof(char16_t));
    } else {
        length_ = 0;
        fresh[0] = 0;
    }
    delete[] buffer_;
    buffer_ = fresh;
    capacity_ = n;
}

// Reallocates even when capacity equals n. A null buffer always gets one, so Reserve(0) restores a
// moved-from string.
void DWString::Reserve(int32_t n) {
    if (capacity_ <= n || buffer_ == nullptr) {
        Grow(std::max(n, static_cast<int32_t>(length_)));
    }
}

// Grows to capacity + length + n. Example: capacity 512, length 500 and n 20 give needed 520 and a
// new capacity of 1032.
void DWString::MakeRoomFor(int64_t n) {
    int64_t needed = static_cast<int64_t>(length_) + n;
    if (needed > kMaxCapacity) throw DOutOfMemory();
    if (needed >= capacity_ || buffer_ == nullptr) {
        int64_t target = std::min(static_cast<int64_t>(capacity_) + needed, kMaxCapacity);
        Reserve(static_cast<int32_t>(target));
    }
}

void DWString::Clear() {
    length_ = 0;
    if (buffer_ != nullptr) buffer_[0] = 0;
}

// A source inside the current text is clipped to the units left after it. Any other source clears
// and appends, and a moved-from string gets a buffer even for a null or empty source.
void DWString::Assign(const char16_t* wide, int32_t n) {
    if (wide != nullptr && n < 0) n = WideLength(wide);
    if (wide != nullptr && buffer_ != nullptr && wide >= buffer_ && wide <= buffer_ + length_) {
        // Part of our own text: shift it down in place.
        n = std::min(n, static_cast<int32_t>(buffer_ + length_ - wide));
        std::memmove(buffer_, wide, static_cast<size_t>(n) * sizeof(char16_t));
        length_ = static_cast<uint32_t>(n);
        buffer_[n] = 0;
        return;
    }
    Clear();
    Append(wide, n);
    if (buffer_ == nullptr) Reserve(0);
}

void DWString::Append(const char16_t* units, int32_t n) {
    if (units == nullptr || n <= 0) return;
    // MakeRoomFor may free the old buffer, so a source in it is kept as an offset and found again
    // afterwards. memmove covers any overlap.
    bool own = buffer_ != nullptr && units >= buffer_ && units <= buffer_ + capacity_;
    ptrdiff_t offset = own ? units - buffer_ : 0;
    MakeRoomFor(n);
    if (own) units = buffer_ + offset;
    std::memmove(buffer_ + length_, units, static_cast<size_t>(n) * sizeof(char16_t));
    length_ += static_cast<uint32_t>(n);
    buffer_[length_] = 0;
}

void DWString::Append(const char16_t* wide) {
    if (wide == nullptr || *wide == 0) return;
    Append(wide, WideLength(wide));
}

void DWString::Append(char16_t c) {
    // The buffer is full when length_ reaches capacity_. The capacity then becomes 2 * capacity +
    // 1, so 0 gives 1 and 512 gives 1025.
    if (static_cast<int64_t>(length_) >= capacity_ || buffer_ == nullptr) {
        if (length_ >= kMaxCapacity) throw DOutOfMemory();
        int64_t target = std::min(2 * static_cast<int64_t>(capacity_) + 1, kMaxCapacity);
        Reserve(static_cast<int32_t>(target));
    }
    buffer_[length_++] = c;
    buffer_[length_] = 0;
}

void DWString::AppendInt(int32_t n) {
    // Any int32 needs at most 11 characters, so 16 bytes always hold the digits and the NUL.
    char digits[16];
    int written = std::snprintf(digits, sizeof digits, "%d", static_cast<int>(n));
    for (int i = 0; i < written; ++i) Append(static_cast<char16_t>(digits[i]));
}

void DWString::Insert(const char16_t* text, int32_t position) {
    if (text == nullptr || *text == 0) return;
    if (position < 0) position = 0;
    if (static_cast<uint32_t>(position) >= length_) {
        Append(text);
        return;
    }
    // Reserve below may free the buffer that text points into, so the text is copied out first.
    std::u16string copy(text);  // the text may be part of ours
    int64_t n = static_cast<int64_t>(copy.size());
    if (static_cast<int64_t>(length_) + n + 1 > kMaxCapacity) throw DOutOfMemory();
    Reserve(static_cast<int32_t>(length_ + n + 1));
    n = std::min<int64_t>(n, capacity_ - static_cast<int64_t>(length_));
    // Shifts the tail and its NUL right by n, then copies the text into the gap. Example:
    // inserting XY at 1 into abc moves bc and the NUL to 3, giving aXYbc with length 5.
    std::memmove(buffer_ + position + n, buffer_ + position,
                 (length_ - static_cast<size_t>(position) + 1) * sizeof(char16_t));
    std::memcpy(buffer_ + position, copy.data(), static_cast<size_t>(n) * sizeof(char16_t));
    length_ += static_cast<uint32_t>(n);
}

// Works on a copy and assigns it back once. Example: find aa with replacement a turns aaaa into
// aaa, then aa, then a.
void DWString::ReplaceAll(const char16_t* find, const char16_t* replacement) {
    if (find == nullptr || *find == 0 || buffer_ == nullptr) return;
    std::u16string_view f(find);
    std::u16string_view r(replacement ? replacement : u"");
    // Each replacement would hold find again, so the loop would never end.
    if (r.find(f) != std::u16string_view::npos) return;
    std::u16string text(view());
    // Searching again from the start would first find a match no earlier than
    // f.size() - 1 units before the last one, so start there.
    size_t from = 0;
    size_t at;
    while ((at = text.find(f, from)) != std::u16string::npos) {
        text.replace(at, f.size(), r);
        from = at >= f.size() - 1 ? at - (f.size() - 1) : 0;
    }
    Assign(text.data(), static_cast<int32_t>(text.size()));
}

void DWString::Truncate(int32_t n) {
    if (buffer_ == nullptr) return;
    if (n >= 0) {
        if (static_cast<uint32_t>(n) < length_) length_ = static_cast<uint32_t>(n);
    } else {
        // Negating in 64 bits keeps INT32_MIN from overflowing. Example: with length 5, n = -2
        // leaves 3 and n = -9 leaves 0.
        uint64_t cut = static_cast<uint64_t>(-static_cast<int64_t>(n));
        length_ = cut >= length_ ? 0 : length_ - static_cast<uint32_t>(cut);
    }
    buffer_[length_] = 0;
}

bool DWString::IsBlank() const {
    for (char16_t c : view()) {
        if (!IsBlankUnit(c)) return false;
    }
    return true;
}

void DWString::AssignFromUtf8(const char* bytes, int32_t n) {
    if (bytes != nullptr && n < 0) n = static_cast<int32_t>(std::strlen(bytes));
    if (bytes == nullptr || n <= 0) {
        Clear();
        if (buffer_ == nullptr) Reserve(0);
        return;
    }
    // Every byte yields at most one unit, four bytes at most two.
    Reserve(n + 1);
    // Decoding overwrites the buffer from its start, so the old text is not kept.
    length_ = DecodeUtf8(bytes, n, buffer_);
}

void DWString::ToLower() {
    for (uint32_t i = 0; i < length_; ++i) buffer_[i] = FoldCase(buffer_[i]);
}

void DWString::SetLengthFromBuffer() {
    if (buffer_ == nullptr) return;
    uint32_t n = 0;
    while (n < static_cast<uint32_t>(capacity_) && buffer_[n] != 0) ++n;
    length_ = n;
    buffer_[n] = 0;
}

// Example: 0xC9 becomes 0xE9, 0x100 becomes 0x101, and 0x400 becomes 0x450.
char16_t FoldCase(char16_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? static_cast<char16_t>(c + 32) : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
    // In this block the upper case sits at the even unit with the lower case one above. The
    // exceptions are 0x139..0x148 and 0x179..0x17E, where the upper case is odd, and 0x178, which
    // maps outside the block to 0xFF.
    if (c >= 0x100 && c <= 0x17F) {
        if (c == 0x178) return 0xFF;
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) {
            return (c & 1) ? static_cast<char16_t>(c + 1) : c;
        }
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        return (c & 1) ? c : static_cast<char16_t>(c + 1);
    }
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return static_cast<char16_t>(c + 32);
    if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 32);
    if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 80);
    return c;
}

// Orders by folded unit values, not by any locale, and reads null as empty. Example: Ab against aC
// compares 'b' with 'c' and returns -1.
int CompareNoCase(const char16_t* a, const char16_t* b) {
    if (a == nullptr) a = u"";
    if (b == nullptr) b = u"";
    for (;; ++a, ++b) {
        char16_t x = FoldCase(*a);
        char16_t y = FoldCase(*b);
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
}

int32_t WideLength(const char16_t* text) {
    if (text == nullptr) return 0;
    int32_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

bool IsBlank(const char16_t* text) {
    if (text == nullptr) return true;
    for (; *text; ++text) {
        if (!IsBlankUnit(*text)) return false;
    }
    return true;
}
