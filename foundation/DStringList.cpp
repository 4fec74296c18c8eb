/*
 * Keeps every item NUL-terminated back to back in text_, with one more NUL closing the run. used_
 * counts the bytes through that closing NUL, and items_ points at each item. Add writes into the
 * run and records the pointer; GrowText copies the run into a larger buffer, and Rebuild then
 * derives every pointer again, so no pointer outlives a reallocation. Empty items are stored as
 * one space, so no item can end the run early.
 */
#include "foundation/DStringList.h"

#include <cstring>
#include <limits>

namespace {

constexpr int64_t kMaxText = std::numeric_limits<int32_t>::max() - 1;

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Folds ASCII letters only, and is true only when both texts end at the same place.
bool EqualNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        if (AsciiLower(*a) != AsciiLower(*b)) return false;
    }
    return *a == *b;
}

}  // namespace

DStringList::DStringList() {
    text_ = new (std::nothrow) char[1024];
    if (text_ == nullptr) throw DOutOfMemory();
    textCapacity_ = 1024;
    text_[0] = 0;
    text_[1] = 0;
}

DStringList::DStringList(const DStringList& other) : DStringList() {
    Assign(other);
}

// Leaves other with no buffer: its Text() reads as an empty run, and its next Add allocates again
// through GrowText.
DStringList::DStringList(DStringList&& other) noexcept
    : count_(other.count_),
      used_(other.used_),
      textCapacity_(other.textCapacity_),
      text_(other.text_),
      items_(std::move(other.items_)) {
    other.count_ = 0;
    other.used_ = 1;
    other.textCapacity_ = 0;
    other.text_ = nullptr;
}

DStringList& DStringList::operator=(const DStringList& other) {
    Assign(other);
    return *this;
}

DStringList& DStringList::operator=(DStringList&& other) noexcept {
    if (this == &other) return *this;
    delete[] text_;
    count_ = other.count_;
    used_ = other.used_;
    textCapacity_ = other.textCapacity_;
    text_ = other.text_;
    items_ = std::move(other.items_);
    other.count_ = 0;
    other.used_ = 1;
    other.textCapacity_ = 0;
    other.text_ = nullptr;
    return *this;
}

DStringList::~DStringList() {
    delete[] text_;
}

void DStringList::Clear() {
    count_ = 0;
    used_ = 1;
    items_.Clear();
    if (text_ != nullptr) {
        text_[0] = 0;
        text_[1] = 0;
    }
}

// Walks from the start to the empty item that closes the run. Example: for a b NUL c NUL NUL, the
// items point at offsets 0 and 3, p stops at 5, and used_ becomes 6.
void DStringList::Rebuild() {
    items_.Clear();
    count_ = 0;
    char* p = text_;
    while (*p) {
        items_.Set(count_++) = p;
        p += std::strlen(p) + 1;
    }
    used_ = static_cast<int32_t>(p - text_) + 1;
}

// The size is raised so that the old run plus one spare byte fit, and to at least 3. A null
// buffer, as after a move, restarts as an empty run.
void DStringList::GrowText(int32_t n) {
    n = std::max({n, used_ + 1, static_cast<int32_t>(3)});
    char* fresh = new (std::nothrow) char[static_cast<size_t>(n)];
    if (fresh == nullptr) throw DOutOfMemory();
    if (text_ != nullptr) {
        std::memcpy(fresh, text_, static_cast<size_t>(used_));
    } else {
        fresh[0] = 0;
        used_ = 1;
    }
    fresh[used_] = 0;
    if (used_ == 1) fresh[0] = 0;
    delete[] text_;
    text_ = fresh;
    textCapacity_ = n;
    // The item pointers still point into the old buffer.
    Rebuild();
}

// Returns the new count, which is the new item's index plus one. With length >= 0 the item stops
// at the first NUL within length bytes. A null text, a zero length or an empty text stores one
// space.
int32_t DStringList::Add(const char* text, int32_t length) {
    size_t n = 0;
    if (text != nullptr && length != 0) {
        if (length < 0) {
            n = std::strlen(text);
        } else {
            const void* nul = std::memchr(text, 0, static_cast<size_t>(length));
            n = nul ? static_cast<size_t>(static_cast<const char*>(nul) - text)
                    : static_cast<size_t>(length);
        }
    }
    if (n == 0) {
        text = " ";
        n = 1;
    }
    if (static_cast<int64_t>(used_) + static_cast<int64_t>(n) + 1 > kMaxText) throw DOutOfMemory();
    // Adding one of our own items: it moves when the buffer grows.
    std::string copy;
    if (text_ != nullptr && text >= text_ && text < text_ + textCapacity_) {
        copy.assign(text, n);
        text = copy.c_str();
    }
    int32_t length32 = static_cast<int32_t>(n);
    // The item needs n bytes, its own NUL and the run's closing NUL. Growth is to n + 2 * capacity
    // + 1: adding 10 bytes to a full 1024-byte buffer asks for 2059.
    if (text_ == nullptr || used_ + length32 + 1 >= textCapacity_) {
        int64_t target = std::min<int64_t>(
            static_cast<int64_t>(length32) + 2 * static_cast<int64_t>(textCapacity_) + 1, kMaxText);
        GrowText(static_cast<int32_t>(target));
    }
    // The item overwrites the old closing NUL, and item[n + 1] becomes the new one. Example: on an
    // empty run (used_ = 1), adding ab writes a b NUL NUL, and used_ becomes 4.
    char* item = text_ + used_ - 1;
    std::memcpy(item, text, n);
    item[n] = 0;
    item[n + 1] = 0;
    used_ += length32 + 1;
    items_.Set(count_++) = item;
    return count_;
}

int32_t DStringList::Count() const {
    return count_;
}

const char* DStringList::Text() const {
    return text_ ? text_ : "\0";
}

const char* DStringList::Get(int32_t i) const {
    if (i < 0 || i >= count_) return "";
    return items_[i];
}

// Clear rewrites the first bytes of text_, so a source inside this list's own buffer is copied out
// first. The walk stops at the first empty item.
void DStringList::AssignMultiString(const char* buffer, int32_t reserve) {
    std::vector<char> copy;
    if (buffer != nullptr && text_ != nullptr && buffer >= text_ &&
        buffer < text_ + textCapacity_) {
        copy.assign(text_, text_ + used_);
        buffer = copy.data();
    }
    Clear();
    if (reserve > 0) GrowText(reserve);
    if (buffer == nullptr) return;
    for (const char* p = buffer; *p; p += std::strlen(p) + 1) Add(p);
}

void DStringList::Assign(const DStringList& other) {
    if (this == &other) return;
    AssignMultiString(other.Text());
}

// Uses an exact byte comparison, and the first match wins. No stored item is empty, so "" is never
// found.
int32_t DStringList::IndexOf(const char* text) const {
    if (text == nullptr) return -1;
    for (int32_t i = 0; i < count_; ++i) {
        if (std::strcmp(items_[i], text) == 0) return i;
    }
    return -1;
}

int32_t DStringList::IndexOfNoCase(const char* text) const {
    if (text == nullptr) return -1;
    for (int32_t i = 0; i < count_; ++i) {
        if (EqualNoCase(items_[i], text)) return i;
    }
    return -1;
}

void DStringList::Join(DString& out, const char* separator, char quote) const {
    for (int32_t i = 0; i < count_; ++i) {
        if (i > 0) out.Append(separator);
        if (quote) out.Append(quote);
        out.Append(items_[i]);
        if (quote) out.Append(quote);
    }
}

// Encloses an item only when it contains the separator. Example: items a and b c, with a space
// separator and quote '"', give a "b c".
void DStringList::JoinQuoteWhenNeeded(DString& out, char separator, char quote) const {
    for (int32_t i = 0; i < count_; ++i) {
        if (i > 0) out.Append(separator);
        bool enclose = separator != 0 && std::strchr(items_[i], separator) != nullptr;
        if (enclose) out.Append(quote);
        out.Append(items_[i]);
        if (enclose) out.Append(quote);
    }
}

std::vector<std::string> DStringList::ToVector() const {
    std::vector<std::string> all;
    all.reserve(static_cast<size_t>(count_));
    for (int32_t i = 0; i < count_; ++i) all.emplace_back(items_[i]);
    return all;
}

void DStringList::SplitAtChar(const char* text, char c, bool keepEmpty) {
    const char set[2] = {c, 0};
    SplitAtAnyOf(text, set, keepEmpty);
}

// Adds to the current items without clearing them, and tokens keep their white space. With
// keepEmpty, a blank token between delimiters is stored as one space; a blank last token is always
// dropped. Example: a,,b split at ',' with keepEmpty gives a, one space, b.
void DStringList::SplitAtAnyOf(const char* text, const char* set, bool keepEmpty) {
    if (text == nullptr) return;
    if (set == nullptr) set = "";
    DString token(256);
    for (const char* p = text; *p; ++p) {
        if (std::strchr(set, *p) == nullptr) {
            token.Append(*p);
            continue;
        }
        // A skipped blank token is not cleared, so its white space leads the next token.
        if (!keepEmpty && token.IsBlank()) continue;
        Add(token.IsBlank() ? " " : token.c_str());
        token.Clear();
    }
    if (!token.IsBlank()) Add(token);
}

// Quote bytes toggle quoting and are dropped. Delimiters inside quotes stay in the token, and
// blank tokens are dropped. Example: a "b c" d, with a space set and quote '"', gives a, b c, d.
void DStringList::SplitQuoted(const char* text, const char* set, char quote) {
    if (text == nullptr) return;
    if (set == nullptr) set = "";
    DString token(256);
    bool quoted = false;
    for (const char* p = text; *p; ++p) {
        if (quote != 0 && *p == quote) {
            quoted = !quoted;
        } else if (!quoted && std::strchr(set, *p) != nullptr) {
            if (!token.IsBlank()) {
                Add(token);
                token.Clear();
            }
        } else {
            token.Append(*p);
        }
    }
    if (!token.IsBlank()) Add(token);
}
