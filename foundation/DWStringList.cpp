/*
 * Keeps a list of UTF-16 strings packed one after another in one buffer, each ended by a NUL and
 * the whole list by one more NUL, with items_ holding a pointer to the start of each. used_ counts
 * the code units in use including that final NUL, so Clear leaves it at 1. Add appends over the
 * final NUL, and GrowText reallocates the buffer, after which Rebuild walks the packed text again
 * to refresh every item pointer. The split and join methods build on Add and those pointers. A
 * moved-from list has no buffer until Add or Assign gives it one.
 */
#include "foundation/DWStringList.h"

#include <cstring>
#include <limits>

namespace {

// Upper bound on the buffer size in code units: Add throws DOutOfMemory rather than pass it, and
// growth targets are capped at it.
constexpr int64_t kMaxText = std::numeric_limits<int32_t>::max() / 2 - 1;

// Linear scan of a NUL-terminated set; an empty set contains nothing.
bool Contains(const char16_t* set, char16_t c) {
    for (; *set; ++set) {
        if (*set == c) return true;
    }
    return false;
}

}  // namespace

// Both first units are zero, so the new buffer already reads as an empty list.
DWStringList::DWStringList() {
    text_ = new (std::nothrow) char16_t[1024];
    if (text_ == nullptr) throw DOutOfMemory();
    textCapacity_ = 1024;
    text_[0] = 0;
    text_[1] = 0;
}

DWStringList::DWStringList(const DWStringList& other) : DWStringList() {
    Assign(other);
}

DWStringList::DWStringList(DWStringList&& other) noexcept
    : count_(other.count_),
      textCapacity_(other.textCapacity_),
      used_(other.used_),
      text_(other.text_),
      items_(std::move(other.items_)) {
    // Leaves the source as an empty list with no buffer; Clear skips the null buffer and Add grows
    // a fresh one.
    other.count_ = 0;
    other.used_ = 1;
    other.textCapacity_ = 0;
    other.text_ = nullptr;
}

DWStringList& DWStringList::operator=(const DWStringList& other) {
    Assign(other);
    return *this;
}

DWStringList& DWStringList::operator=(DWStringList&& other) noexcept {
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

DWStringList::~DWStringList() {
    delete[] text_;
}

void DWStringList::Clear() {
    count_ = 0;
    used_ = 1;
    items_.Clear();
    if (text_ != nullptr) {
        text_[0] = 0;
        text_[1] = 0;
    }
}

// Takes one item per NUL-terminated string until it meets the empty string that marks the end. Add
// never stores an empty item, so the walk cannot stop early. Example: "ab\0c\0\0" gives two items,
// p stops at offset 5 and used_ becomes 6.
void DWStringList::Rebuild() {
    items_.Clear();
    count_ = 0;
    char16_t* p = text_;
    while (*p) {
        items_.Set(count_++) = p;
        p += WideLength(p) + 1;
    }
    used_ = static_cast<int32_t>(p - text_) + 1;
}

// Raises n to at least used_ + 1 and to 3, so the copied text and an extra NUL fit. Without a
// buffer it starts an empty list instead of copying.
void DWStringList::GrowText(int32_t n) {
    n = std::max({n, used_ + 1, static_cast<int32_t>(3)});
    char16_t* fresh = new (std::nothrow) char16_t[static_cast<size_t>(n)];
    if (fresh == nullptr) throw DOutOfMemory();
    if (text_ != nullptr) {
        std::memcpy(fresh, text_, static_cast<size_t>(used_) * sizeof(char16_t));
    } else {
        fresh[0] = 0;
        used_ = 1;
    }
    fresh[used_] = 0;
    delete[] text_;
    text_ = fresh;
    textCapacity_ = n;
    // The item pointers still point into the old buffer.
    Rebuild();
}

// A negative length reads up to the first NUL; a positive one stops at length or at an earlier
// NUL. Null or empty text is stored as one space, which keeps every item non-empty for Rebuild.
// Returns the new count.
int32_t DWStringList::Add(const char16_t* text, int32_t length) {
    int32_t n = 0;
    if (text != nullptr && length != 0) {
        while ((length < 0 || n < length) && text[n] != 0) ++n;
    }
    if (n == 0) {
        text = u" ";
        n = 1;
    }
    // Summed in 64 bits, so used_ + n + 1 cannot wrap before it is compared.
    if (static_cast<int64_t>(used_) + n + 1 > kMaxText) throw DOutOfMemory();
    std::u16string copy;  // one of our own items moves when the buffer grows
    if (text_ != nullptr && text >= text_ && text < text_ + textCapacity_) {
        copy.assign(text, static_cast<size_t>(n));
        text = copy.c_str();
    }
    // The item needs used_ + n + 1 units: its text and NUL start over the old final NUL, then
    // comes a new final NUL. Example: capacity 1024, used_ 1020 and n 10 grow the buffer to 10 +
    // 2048 + 1 = 2059.
    if (text_ == nullptr || used_ + n + 1 >= textCapacity_) {
        int64_t target = std::min<int64_t>(
            static_cast<int64_t>(n) + 2 * static_cast<int64_t>(textCapacity_) + 1, kMaxText);
        GrowText(static_cast<int32_t>(target));
    }
    // Writes over the final NUL, so the new item follows the last one directly, and item[n + 1]
    // becomes the new end marker.
    char16_t* item = text_ + used_ - 1;
    std::memcpy(item, text, static_cast<size_t>(n) * sizeof(char16_t));
    item[n] = 0;
    item[n + 1] = 0;
    used_ += n + 1;
    items_.Set(count_++) = item;
    return count_;
}

// Out-of-range indexes read as an empty string rather than failing.
const char16_t* DWStringList::Get(int32_t i) const {
    if (i < 0 || i >= count_) return u"";
    return items_[i];
}

// A buffer inside this list's own text is copied first, because Clear and GrowText would overwrite
// or free it. A positive reserve sizes the buffer up front. Each string then goes through Add, so
// the usual rules apply to it.
void DWStringList::AssignMultiString(const char16_t* buffer, int32_t reserve) {
    std::u16string copy;
    if (buffer != nullptr && text_ != nullptr && buffer >= text_ &&
        buffer < text_ + textCapacity_) {
        copy.assign(text_, static_cast<size_t>(used_));
        buffer = copy.data();
    }
    Clear();
    if (reserve > 0) GrowText(reserve);
    if (buffer == nullptr) return;
    for (const char16_t* p = buffer; *p; p += WideLength(p) + 1) Add(p);
}

void DWStringList::Assign(const DWStringList& other) {
    if (this == &other) return;
    // A moved-from source with no buffer is assigned as an empty list.
    AssignMultiString(other.text_ ? other.text_ : u"\0");
}

int32_t DWStringList::IndexOf(const char16_t* text) const {
    if (text == nullptr) return -1;
    std::u16string_view wanted(text);
    for (int32_t i = 0; i < count_; ++i) {
        if (wanted == items_[i]) return i;
    }
    return -1;
}

// The first item for which CompareNoCase returns 0 wins.
int32_t DWStringList::IndexOfNoCase(const char16_t* text) const {
    if (text == nullptr) return -1;
    for (int32_t i = 0; i < count_; ++i) {
        if (CompareNoCase(items_[i], text) == 0) return i;
    }
    return -1;
}

void DWStringList::Join(DWString& out, const char16_t* separator, char16_t quote) const {
    for (int32_t i = 0; i < count_; ++i) {
        if (i > 0) out.Append(separator);
        if (quote) out.Append(quote);
        out.Append(items_[i]);
        if (quote) out.Append(quote);
    }
}

// Only items holding the separator are quoted, and a zero separator quotes none. Example: items a
// and "b c" with ' ' and '"' give: a "b c".
void DWStringList::JoinQuoteWhenNeeded(DWString& out, char16_t separator, char16_t quote) const {
    for (int32_t i = 0; i < count_; ++i) {
        if (i > 0) out.Append(separator);
        bool enclose = separator != 0 && Contains(items_[i], separator);
        if (enclose) out.Append(quote);
        out.Append(items_[i]);
        if (enclose) out.Append(quote);
    }
}

std::vector<std::u16string> DWStringList::ToVector() const {
    std::vector<std::u16string> all;
    all.reserve(static_cast<size_t>(count_));
    for (int32_t i = 0; i < count_; ++i) all.emplace_back(items_[i]);
    return all;
}

void DWStringList::SplitAtChar(const char16_t* text, char16_t c, bool keepEmpty) {
    // A zero c makes an empty set, so the text is never split.
    const char16_t set[2] = {c, 0};
    SplitAtAnyOf(text, set, keepEmpty);
}

// Separator characters are dropped. With keepEmpty, a blank token between separators is stored as
// a space; without it, the token is skipped. A blank last token is never stored. Example: "a,,b"
// on ',' gives a, space, b with keepEmpty, and a, b without.
void DWStringList::SplitAtAnyOf(const char16_t* text, const char16_t* set, bool keepEmpty) {
    if (text == nullptr) return;
    if (set == nullptr) set = u"";
    DWString token(256);
    for (const char16_t* p = text; *p; ++p) {
        if (!Contains(set, *p)) {
            token.Append(*p);
            continue;
        }
        if (!keepEmpty && token.IsBlank()) continue;
        Add(token.IsBlank() ? u" " : token.c_str());
        token.Clear();
    }
    if (!token.IsBlank()) Add(token);
}

// Quote characters are dropped and toggle a quoted state in which separators count as text.
// Outside quotes, a separator ends a non-blank token. An opening quote does not end the token
// before it, so ab"cd" gives one item abcd, and an unclosed quote runs to the end of the text.
// Example: x "a b" y split on space gives x, a b, y.
void DWStringList::SplitQuoted(const char16_t* text, const char16_t* set, char16_t quote) {
    if (text == nullptr) return;
    if (set == nullptr) set = u"";
    DWString token(256);
    bool quoted = false;
    for (const char16_t* p = text; *p; ++p) {
        if (quote != 0 && *p == quote) {
            if (quoted) {
                // A closing quote ends the token, whatever it holds.
                Add(token);
                token.Clear();
            }
            quoted = !quoted;
        } else if (!quoted && Contains(set, *p)) {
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
