/*
 * Implements DString, a byte string with its own length and capacity whose buffer holds capacity +
 * 1 bytes, so a NUL fits after the text. It may borrow a caller's buffer, which is deleted only
 * while ownsBuffer_ is set; growing replaces a borrowed buffer with an owned one. Growth goes
 * through Reserve and Grow, which copy the text with its NUL, and MakeRoomFor, which adds the old
 * capacity to the need so repeated appends grow geometrically. Most allocation failures throw
 * DOutOfMemory, while the capacity constructors leave a null buffer that later calls check for.
 */
#include "foundation/DString.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "platform/Utf8.h"

namespace {

// The largest capacity, chosen so that capacity + 1 bytes still fit in an int32_t.
constexpr int64_t kMaxCapacity = std::numeric_limits<int32_t>::max() - 1;

// Allocates room for n text bytes plus the NUL; null when that cannot be done.
char* AllocateText(int64_t n) {
    if (n < 0 || n > kMaxCapacity) return nullptr;
    return new (std::nothrow) char[static_cast<size_t>(n) + 1];
}

int32_t WideLength(const char16_t* wide) {
    int32_t n = 0;
    while (wide[n] != 0) ++n;
    return n;
}

// Encodes n UTF-16 units into out, which has room for 3 bytes per unit and
// the NUL after them.
void EncodeUtf8(const char16_t* wide, int32_t n, char* out) {
    out[Utf8::FromUtf16(std::u16string_view(wide, static_cast<size_t>(n)), out)] = 0;
}

char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

DString::DString() : DString(static_cast<int32_t>(1024)) {}

// Does not throw: when allocation fails, buffer_ is null and later calls treat the string as empty
// or grow it.
DString::DString(int32_t capacity) {
    buffer_ = AllocateText(capacity);
    if (buffer_ != nullptr) {
        buffer_[0] = 0;
        capacity_ = capacity;
        ownsBuffer_ = 1;
    }
}

void DString::CopyConstruct(const char* bytes, int32_t n) {
    if (bytes == nullptr || n < 0) n = 0;
    buffer_ = AllocateText(n);
    if (buffer_ == nullptr) throw DOutOfMemory();
    if (n > 0) std::memcpy(buffer_, bytes, static_cast<size_t>(n));
    buffer_[n] = 0;
    length_ = n;
    capacity_ = n;
    ownsBuffer_ = 1;
}

DString::DString(const char* text) {
    CopyConstruct(text, text ? static_cast<int32_t>(std::strlen(text)) : 0);
}

DString::DString(const char* bytes, int32_t n) {
    if (bytes != nullptr && n < 0) n = static_cast<int32_t>(std::strlen(bytes));
    CopyConstruct(bytes, n);
}

DString::DString(std::string_view text) {
    if (text.size() > static_cast<size_t>(kMaxCapacity)) throw DOutOfMemory();
    CopyConstruct(text.data(), static_cast<int32_t>(text.size()));
}

DString::DString(const char16_t* wide, int32_t n) {
    if (wide == nullptr) n = 0;
    if (n < 0) n = WideLength(wide);
    // Allows 5 bytes per UTF-16 unit plus 12, more than the 3 per unit that EncodeUtf8 needs; n =
    // 4 gives a capacity of 32. The buffer is zeroed first, and the length is then found with
    // strlen.
    int64_t size = static_cast<int64_t>(n) * 5 + 12;
    buffer_ = AllocateText(size);
    if (buffer_ == nullptr) throw DOutOfMemory();
    std::memset(buffer_, 0, static_cast<size_t>(size) + 1);
    capacity_ = static_cast<int32_t>(size);
    ownsBuffer_ = 1;
    if (n > 0) {
        EncodeUtf8(wide, n, buffer_);
        length_ = static_cast<int32_t>(std::strlen(buffer_));
    }
}

// Uses the caller's buffer in place without setting ownsBuffer_. With holdsText, size 64 and a
// 10-byte text give capacity 63. Without holdsText, a size below 2, like a null buffer, falls back
// to an owned buffer of at least 512 bytes.
DString::DString(char* buffer, int32_t size, bool holdsText) {
    if (buffer != nullptr) {
        if (holdsText) {
            buffer_ = buffer;
            length_ = static_cast<int32_t>(std::strlen(buffer));
            // The text itself shows the buffer is at least that long.
            capacity_ = std::max(size - 1, length_);
            return;
        }
        if (size - 1 >= 1) {
            buffer_ = buffer;
            capacity_ = size - 1;
            buffer_[0] = 0;
            return;
        }
    }
    int32_t capacity = std::max(size, static_cast<int32_t>(512));
    buffer_ = AllocateText(capacity);
    if (buffer_ != nullptr) {
        buffer_[0] = 0;
        capacity_ = capacity;
        ownsBuffer_ = 1;
    }
}

DString::DString(const DString& other) {
    CopyConstruct(other.c_str(), other.length_);
}

// The source is left with a null buffer and capacity 0, which the growth paths here handle by
// allocating afresh.
DString::DString(DString&& other) noexcept
    : length_(other.length_),
      capacity_(other.capacity_),
      buffer_(other.buffer_),
      ownsBuffer_(other.ownsBuffer_) {
    other.length_ = 0;
    other.capacity_ = 0;
    other.buffer_ = nullptr;
    other.ownsBuffer_ = 0;
}

DString& DString::operator=(const DString& other) {
    if (this != &other) Assign(other);
    return *this;
}

DString& DString::operator=(DString&& other) noexcept {
    if (this == &other) return *this;
    if (ownsBuffer_) delete[] buffer_;
    length_ = other.length_;
    capacity_ = other.capacity_;
    buffer_ = other.buffer_;
    ownsBuffer_ = other.ownsBuffer_;
    other.length_ = 0;
    other.capacity_ = 0;
    other.buffer_ = nullptr;
    other.ownsBuffer_ = 0;
    return *this;
}

DString& DString::operator=(const char* text) {
    Assign(text);
    return *this;
}

DString::~DString() {
    if (ownsBuffer_) delete[] buffer_;
}

void DString::Allocate(int32_t n) {
    char* fresh = AllocateText(n);
    if (fresh == nullptr) throw DOutOfMemory();
    if (ownsBuffer_) delete[] buffer_;
    buffer_ = fresh;
    buffer_[0] = 0;
    ownsBuffer_ = 1;
    length_ = 0;
    capacity_ = n;
}

// n must be at least length_, which Reserve ensures. length_ + 1 bytes are copied, so the NUL
// comes along.
void DString::Grow(int32_t n) {
    char* fresh = AllocateText(n);
    if (fresh == nullptr) throw DOutOfMemory();
    if (buffer_ != nullptr) {
        std::memcpy(fresh, buffer_, static_cast<size_t>(length_) + 1);
    } else {
        length_ = 0;
        fresh[0] = 0;
    }
    if (ownsBuffer_) delete[] buffer_;
    buffer_ = fresh;
    ownsBuffer_ = 1;
    capacity_ = n;
}

void DString::Reserve(int32_t n) {
    // Reallocates whenever capacity is not above n, and never shrinks below the current length.
    if (capacity_ <= n || buffer_ == nullptr) Grow(std::max(n, length_));
}

void DString::MakeRoomFor(int64_t n) {
    int64_t needed = static_cast<int64_t>(length_) + n;
    if (needed > kMaxCapacity) throw DOutOfMemory();
    if (needed >= capacity_ || buffer_ == nullptr) {
        // Example: with capacity 10 and length 8, appending 5 needs 13, so the new capacity is 23.
        int64_t target = std::min(static_cast<int64_t>(capacity_) + needed, kMaxCapacity);
        Reserve(static_cast<int32_t>(target));
    }
}

void DString::Clear() {
    length_ = 0;
    if (buffer_ != nullptr) buffer_[0] = 0;
}

void DString::Assign(const char* text) {
    if (text != nullptr && text == buffer_) return;
    Assign(text, text ? static_cast<int32_t>(std::strlen(text)) : 0);
}

void DString::Assign(const char* bytes, int32_t n) {
    if (bytes != nullptr && bytes == buffer_ && n == length_) return;
    // Example: for "hello world", Assign(buffer_ + 6, -1) shifts "world" down and sets the length
    // to 5.
    if (bytes != nullptr && buffer_ != nullptr && bytes >= buffer_ && bytes <= buffer_ + length_) {
        // Part of our own text: shift it down in place.
        if (n < 0) n = static_cast<int32_t>(std::strlen(bytes));
        n = std::min(n, static_cast<int32_t>(buffer_ + length_ - bytes));
        std::memmove(buffer_, bytes, static_cast<size_t>(n));
        length_ = n;
        buffer_[n] = 0;
        return;
    }
    Clear();
    if (bytes != nullptr && n < 0) n = static_cast<int32_t>(std::strlen(bytes));
    Append(bytes, n);
}

void DString::Assign(const DString& other) {
    if (&other == this) return;
    Assign(other.c_str(), other.length_);
}

void DString::Append(const char* bytes, int32_t n) {
    if (bytes == nullptr || n <= 0) return;
    // Appending part of our own text: keep reading it after a growth moves it.
    bool own = buffer_ != nullptr && bytes >= buffer_ && bytes <= buffer_ + capacity_;
    ptrdiff_t offset = own ? bytes - buffer_ : 0;
    MakeRoomFor(n);
    if (own) bytes = buffer_ + offset;
    std::memmove(buffer_ + length_, bytes, static_cast<size_t>(n));
    length_ += n;
    buffer_[length_] = 0;
}

void DString::Append(const char* text) {
    if (text == nullptr) return;
    Append(text, static_cast<int32_t>(std::strlen(text)));
}

void DString::Append(char c) {
    if (length_ >= capacity_ || buffer_ == nullptr) {
        if (length_ >= kMaxCapacity) throw DOutOfMemory();
        // Doubles plus one, so a capacity of 0 grows to 1, then 3, then 7.
        int64_t target = std::min(2 * static_cast<int64_t>(capacity_) + 1, kMaxCapacity);
        Reserve(static_cast<int32_t>(target));
    }
    buffer_[length_++] = c;
    buffer_[length_] = 0;
}

void DString::AppendInt(int32_t n) {
    // 16 bytes hold the longest int32_t text, "-2147483648", and its NUL.
    char digits[16];
    int written = std::snprintf(digits, sizeof digits, "%d", static_cast<int>(n));
    Append(digits, written);
}

void DString::Insert(const char* text, int32_t position) {
    if (text == nullptr || *text == 0) return;
    if (position >= length_) {
        Append(text);
        return;
    }
    if (position < 0) position = 0;
    // The text may be part of ours; take a copy before moving anything.
    std::string copy(text);
    int32_t n = static_cast<int32_t>(copy.size());
    if (static_cast<int64_t>(length_) + n + 1 > kMaxCapacity) throw DOutOfMemory();
    Reserve(length_ + n + 1);
    std::memmove(buffer_ + position + n, buffer_ + position,
                 static_cast<size_t>(length_ - position) + 1);
    std::memcpy(buffer_ + position, copy.data(), static_cast<size_t>(n));
    length_ += n;
}

void DString::Truncate(int32_t n) {
    if (buffer_ == nullptr) return;
    if (n >= 0) {
        if (n < length_) length_ = n;
    } else {
        // A negative n removes that many bytes from the end: length 5 with -2 leaves 3, and with
        // -7 leaves 0.
        length_ = (-static_cast<int64_t>(n) >= length_) ? 0 : length_ + n;
    }
    buffer_[length_] = 0;
}

void DString::Trim() {
    if (buffer_ == nullptr) return;
    int32_t end = length_;
    while (end > 0 && IsBlankChar(static_cast<unsigned char>(buffer_[end - 1]))) --end;
    int32_t start = 0;
    while (start < end && IsBlankChar(static_cast<unsigned char>(buffer_[start]))) ++start;
    if (start > 0) std::memmove(buffer_, buffer_ + start, static_cast<size_t>(end - start));
    length_ = end - start;
    buffer_[length_] = 0;
}

// ASCII only: bytes above 127 are parts of UTF-8 sequences and must not change
// whatever locale the process runs in.
void DString::ToUpper() {
    for (int32_t i = 0; i < length_; ++i) buffer_[i] = AsciiUpper(buffer_[i]);
}

void DString::ToLower() {
    for (int32_t i = 0; i < length_; ++i) buffer_[i] = AsciiLower(buffer_[i]);
}

int32_t DString::FindChar(char c) const {
    // The NUL is never reported, so FindChar(0) returns -1 rather than the length.
    if (c == 0 || buffer_ == nullptr) return -1;
    const void* hit = std::memchr(buffer_, c, static_cast<size_t>(length_));
    return hit ? static_cast<int32_t>(static_cast<const char*>(hit) - buffer_) : -1;
}

bool DString::IsBlank() const {
    if (buffer_ == nullptr) return true;
    for (int32_t i = 0; i < length_; ++i) {
        if (!IsBlankChar(static_cast<unsigned char>(buffer_[i]))) return false;
    }
    return true;
}

void DString::SetLengthFromBuffer() {
    if (buffer_ == nullptr) {
        length_ = 0;
        return;
    }
    // Searches all capacity + 1 bytes for a NUL; if there is none, the length is taken as the full
    // capacity.
    const void* nul = std::memchr(buffer_, 0, static_cast<size_t>(capacity_) + 1);
    length_ = nul ? static_cast<int32_t>(static_cast<const char*>(nul) - buffer_) : capacity_;
    buffer_[length_] = 0;
}

void DString::AssignFromWideUtf8(const char16_t* wide, int32_t n) {
    if (wide != nullptr && n < 0) n = WideLength(wide);
    if (wide == nullptr || n <= 0) {
        Clear();
        return;
    }
    int64_t size = static_cast<int64_t>(n) * 5 + 12;
    if (size > kMaxCapacity) throw DOutOfMemory();
    // Reserve once so that one conversion never has to grow again.
    Reserve(static_cast<int32_t>(size));
    EncodeUtf8(wide, n, buffer_);
    length_ = static_cast<int32_t>(std::strlen(buffer_));
}

void DString::AssignFromWideAnsi(const char16_t* wide, int32_t n) {
    if (wide != nullptr && n < 0) n = WideLength(wide);
    if (wide == nullptr || n <= 0) {
        Clear();
        return;
    }
    int32_t needed = 0;
    for (int32_t i = 0; i < n; ++i, ++needed) {
        // A valid surrogate pair counts as one output byte.
        if (Utf8::IsHighSurrogate(wide[i]) && i + 1 < n && Utf8::IsLowSurrogate(wide[i + 1])) ++i;
    }
    if (buffer_ == nullptr || (ownsBuffer_ && capacity_ < needed + 4)) {
        if (static_cast<int64_t>(needed) + 4 > kMaxCapacity) throw DOutOfMemory();
        Reserve(needed + 4);
    }
    int32_t written = 0;
    // A borrowed buffer is never grown above, so output stops at its capacity.
    for (int32_t i = 0; i < n && written < capacity_; ++i) {
        char16_t u = wide[i];
        if (Utf8::IsHighSurrogate(u) && i + 1 < n && Utf8::IsLowSurrogate(wide[i + 1])) ++i;
        buffer_[written++] = u <= 0xFF ? static_cast<char>(u) : '$';
    }
    buffer_[written] = 0;
    length_ = written;
}

bool DString::ReadLine(FILE* stream) {
    if (buffer_ == nullptr || capacity_ < 2) Reserve(std::max(capacity_, static_cast<int32_t>(2)));
    std::memset(buffer_, 0, static_cast<size_t>(capacity_) + 1);
    length_ = 0;
    // fgets stores at most capacity_ - 1 bytes, so a longer line is cut and the rest waits for the
    // next call. Trailing blank characters are then removed.
    if (stream == nullptr || std::fgets(buffer_, capacity_, stream) == nullptr) {
        buffer_[0] = 0;
        return false;
    }
    length_ = static_cast<int32_t>(std::strlen(buffer_));
    while (length_ > 0 && IsBlankChar(static_cast<unsigned char>(buffer_[length_ - 1]))) --length_;
    buffer_[length_] = 0;
    return true;
}

bool IsBlank(const char* text) {
    if (text == nullptr) return true;
    for (; *text; ++text) {
        if (!IsBlankChar(static_cast<unsigned char>(*text))) return false;
    }
    return true;
}

bool IsAscii(const char* text, int32_t n) {
    if (text == nullptr) return true;
    // An n of -1 means the length is measured with strlen.
    if (n == -1) n = static_cast<int32_t>(std::strlen(text));
    for (int32_t i = 0; i < n; ++i) {
        if (static_cast<unsigned char>(text[i]) > 127) return false;
    }
    return true;
}

const char* FindNoCase(const char* haystack, const char* needle) {
    if (haystack == nullptr || needle == nullptr || *haystack == 0 || *needle == 0) return nullptr;
    for (const char* h = haystack; *h; ++h) {
        const char* a = h;
        const char* b = needle;
        while (*a && *b && AsciiLower(*a) == AsciiLower(*b)) {
            ++a;
            ++b;
        }
        if (*b == 0) return h;
        // When the text runs out in the middle of a match, no later start can fit the needle
        // either, so the search ends.
        if (*a == 0) return nullptr;
    }
    return nullptr;
}

void CopyBounded(char* destination, const char* source, int32_t size) {
    if (destination == nullptr || size < 1) return;
    int32_t i = 0;
    if (source != nullptr) {
        // At most size - 1 bytes are copied and the result is always NUL-terminated; size 1 yields
        // an empty string.
        for (; i < size - 1 && source[i]; ++i) destination[i] = source[i];
    }
    destination[i] = 0;
}
