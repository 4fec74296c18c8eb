/*
 * Keeps a list of strings in one growing multi-string buffer plus an array of pointers to its
 * items. Add writes each new item over the buffer's final NUL and writes a fresh final NUL after
 * it. When the buffer must grow, GrowText reallocates it and Rebuild rescans it to re-point every
 * item. Copying goes through AssignMultiString, which re-adds each item. A moved-from list has no
 * buffer; Text, Get and Add still work on it, Add by allocating one.
 */
#include "foundation/BasicStringList.h"

#include <cstring>

namespace {

template <typename Char>
using CharTraits = std::char_traits<Char>;

template <typename Char>
bool Contains(const Char* set, Char c) {
    // Searches only the length(set) units before the terminator, so a NUL c is never found and an
    // empty set contains nothing.
    return CharTraits<Char>::find(set, CharTraits<Char>::length(set), c) != nullptr;
}

// One space: what an empty item or token is stored as.
template <typename Char>
constexpr Char kSpace[2] = {' ', 0};
// The empty multi-string, for a list whose buffer has been moved away.
template <typename Char>
constexpr Char kNoText[2] = {0, 0};

}  // namespace

// Folds only A to Z. The strings are equal only when both reach their NUL together, so "abc"
// against "ABCD" is false.
bool StringListTraits<char>::EqualNoCase(const char* a, const char* b) {
    const auto lower = [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    for (; *a && *b; ++a, ++b) {
        if (lower(*a) != lower(*b)) return false;
    }
    return *a == *b;
}

template <typename Char>
BasicStringList<Char>::BasicStringList() {
    // Two NULs make an empty multi-string. used_ stays 1, counting only the final NUL.
    text_ = new (std::nothrow) Char[1024];
    if (text_ == nullptr) throw DOutOfMemory();
    textCapacity_ = 1024;
    text_[0] = 0;
    text_[1] = 0;
}

template <typename Char>
BasicStringList<Char>::BasicStringList(const BasicStringList& other) : BasicStringList() {
    Assign(other);
}

template <typename Char>
BasicStringList<Char>::BasicStringList(BasicStringList&& other) noexcept
    : count_(other.count_),
      used_(other.used_),
      textCapacity_(other.textCapacity_),
      text_(other.text_),
      items_(std::move(other.items_)) {
    // Leaves the source with no buffer and a used_ of 1. Its Text() then falls back to kNoText,
    // and its next Add allocates.
    other.count_ = 0;
    other.used_ = 1;
    other.textCapacity_ = 0;
    other.text_ = nullptr;
}

template <typename Char>
BasicStringList<Char>& BasicStringList<Char>::operator=(const BasicStringList& other) {
    Assign(other);
    return *this;
}

template <typename Char>
BasicStringList<Char>& BasicStringList<Char>::operator=(BasicStringList&& other) noexcept {
    // Without this check, a self-move would delete the buffer it goes on using.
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

template <typename Char>
BasicStringList<Char>::~BasicStringList() {
    delete[] text_;
}

template <typename Char>
void BasicStringList<Char>::Clear() {
    // Keeps the buffer and its capacity; only the count, the pointers and the first two units are
    // reset.
    count_ = 0;
    used_ = 1;
    items_.Clear();
    if (text_ != nullptr) {
        text_[0] = 0;
        text_[1] = 0;
    }
}

template <typename Char>
void BasicStringList<Char>::Rebuild() {
    items_.Clear();
    count_ = 0;
    Char* p = text_;
    while (*p) {
        items_.Set(count_++) = p;
        p += CharTraits<Char>::length(p) + 1;
    }
    used_ = static_cast<int32_t>(p - text_) + 1;
}

template <typename Char>
void BasicStringList<Char>::GrowText(int32_t n) {
    // At least used_ + 1 units, so the extra NUL written at fresh[used_] fits. At least 3, so a
    // fresh buffer holds its two NULs. A smaller n than the current capacity shrinks the buffer.
    n = std::max({n, used_ + 1, static_cast<int32_t>(3)});
    Char* fresh = new (std::nothrow) Char[static_cast<size_t>(n)];
    if (fresh == nullptr) throw DOutOfMemory();
    if (text_ != nullptr) {
        // Copies the items and the final NUL.
        std::memcpy(fresh, text_, static_cast<size_t>(used_) * sizeof(Char));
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

template <typename Char>
int32_t BasicStringList<Char>::Add(const Char* text, int32_t length) {
    size_t n = 0;
    if (text != nullptr && length != 0) {
        // A negative length measures to the NUL. A positive one stops early at any NUL inside the
        // range.
        if (length < 0) {
            n = CharTraits<Char>::length(text);
        } else {
            const Char* nul = CharTraits<Char>::find(text, static_cast<size_t>(length), Char());
            n = nul ? static_cast<size_t>(nul - text) : static_cast<size_t>(length);
        }
    }
    if (n == 0) {
        text = kSpace<Char>;
        n = 1;
    }
    // Room for the item, its NUL and the final NUL must stay within kMaxText.
    if (static_cast<int64_t>(used_) + static_cast<int64_t>(n) + 1 > Traits::kMaxText) {
        throw DOutOfMemory();
    }
    // Adding one of our own items: it moves when the buffer grows.
    std::basic_string<Char> copy;
    // A pointer anywhere into our buffer is copied first, because GrowText frees that buffer.
    if (text_ != nullptr && text >= text_ && text < text_ + textCapacity_) {
        copy.assign(text, n);
        text = copy.c_str();
    }
    const int32_t length32 = static_cast<int32_t>(n);
    // Growth gives n + 2 * capacity + 1 units. With capacity 1024, used_ 1020 and n 5, the test
    // 1026 >= 1024 grows the buffer to 2054.
    if (text_ == nullptr || used_ + length32 + 1 >= textCapacity_) {
        const int64_t target = std::min<int64_t>(
            static_cast<int64_t>(length32) + 2 * static_cast<int64_t>(textCapacity_) + 1,
            Traits::kMaxText);
        GrowText(static_cast<int32_t>(target));
    }
    // Starts on the old final NUL. In an empty list, adding "ab" gives "ab\0\0" and used_ 4.
    Char* item = text_ + used_ - 1;
    std::memcpy(item, text, n * sizeof(Char));
    item[n] = 0;
    item[n + 1] = 0;
    used_ += length32 + 1;
    items_.Set(count_++) = item;
    return count_;
}

template <typename Char>
const Char* BasicStringList<Char>::Text() const {
    // A moved-from list reads as an empty multi-string.
    return text_ ? text_ : kNoText<Char>;
}

template <typename Char>
const Char* BasicStringList<Char>::Get(int32_t i) const {
    // An index out of range gives an empty string, not a failure.
    if (i < 0 || i >= count_) return kNoText<Char>;
    return items_[i];
}

template <typename Char>
void BasicStringList<Char>::AssignMultiString(const Char* buffer, int32_t reserve) {
    // If buffer points into our own text, Clear would overwrite it. The whole used region is
    // copied first.
    std::vector<Char> copy;
    if (buffer != nullptr && text_ != nullptr && buffer >= text_ &&
        buffer < text_ + textCapacity_) {
        copy.assign(text_, text_ + used_);
        buffer = copy.data();
    }
    Clear();
    // Runs after Clear, so only the empty multi-string is carried into the new buffer.
    if (reserve > 0) GrowText(reserve);
    if (buffer == nullptr) return;
    for (const Char* p = buffer; *p; p += CharTraits<Char>::length(p) + 1) Add(p);
}

template <typename Char>
void BasicStringList<Char>::Assign(const BasicStringList& other) {
    // Without this check, Clear would empty the source before it is read.
    if (this == &other) return;
    AssignMultiString(other.Text());
}

template <typename Char>
int32_t BasicStringList<Char>::IndexOf(const Char* text) const {
    if (text == nullptr) return -1;
    // Compares with the length, so a prefix never matches.
    const View wanted(text);
    for (int32_t i = 0; i < count_; ++i) {
        if (wanted == items_[i]) return i;
    }
    return -1;
}

template <typename Char>
int32_t BasicStringList<Char>::IndexOfNoCase(const Char* text) const {
    if (text == nullptr) return -1;
    for (int32_t i = 0; i < count_; ++i) {
        if (Traits::EqualNoCase(items_[i], text)) return i;
    }
    return -1;
}

template <typename Char>
void BasicStringList<Char>::Join(String& out, const Char* separator, Char quote) const {
    // Appends to out without clearing it. Items a and b with ", " and quote '"' give "a", "b" in
    // quotes: "\"a\", \"b\"".
    for (int32_t i = 0; i < count_; ++i) {
        if (i > 0) out.Append(separator);
        if (quote) out.Append(quote);
        out.Append(items_[i]);
        if (quote) out.Append(quote);
    }
}

template <typename Char>
void BasicStringList<Char>::JoinQuoteWhenNeeded(String& out, Char separator, Char quote) const {
    for (int32_t i = 0; i < count_; ++i) {
        if (i > 0) out.Append(separator);
        // A zero separator never encloses. A quote inside an item is appended as it is.
        const bool enclose = separator != 0 && Contains(items_[i], separator);
        if (enclose) out.Append(quote);
        out.Append(items_[i]);
        if (enclose) out.Append(quote);
    }
}

template <typename Char>
std::vector<std::basic_string<Char>> BasicStringList<Char>::ToVector() const {
    std::vector<std::basic_string<Char>> all;
    all.reserve(static_cast<size_t>(count_));
    for (int32_t i = 0; i < count_; ++i) all.emplace_back(items_[i]);
    return all;
}

template <typename Char>
void BasicStringList<Char>::SplitAtChar(const Char* text, Char c, bool keepEmpty) {
    // A zero c gives an empty set, so the whole text becomes one token.
    const Char set[2] = {c, 0};
    SplitAtAnyOf(text, set, keepEmpty);
}

template <typename Char>
void BasicStringList<Char>::SplitAtAnyOf(const Char* text, const Char* set, bool keepEmpty) {
    if (text == nullptr) return;
    // A null set means no delimiters at all.
    if (set == nullptr) set = kNoText<Char>;
    String token(256);
    for (const Char* p = text; *p; ++p) {
        if (!Contains(set, *p)) {
            token.Append(*p);
            continue;
        }
        // The token is not cleared here, so its white space leads the next token. With keepEmpty,
        // "a,,b" split at ',' gives a, " ", b; without it, a and b.
        if (!keepEmpty && token.IsBlank()) continue;
        Add(token.IsBlank() ? kSpace<Char> : token.c_str());
        token.Clear();
    }
    // A trailing delimiter adds nothing, so "a," gives only a.
    if (!token.IsBlank()) Add(token);
}

template <typename Char>
void BasicStringList<Char>::SplitQuoted(const Char* text, const Char* set, Char quote) {
    if (text == nullptr) return;
    if (set == nullptr) set = kNoText<Char>;
    String token(256);
    bool quoted = false;
    for (const Char* p = text; *p; ++p) {
        // The quote character itself is never appended to the token.
        if (quote != 0 && *p == quote) {
            // `a"b"c` gives the single token abc in the narrow list. The wide list gives ab at the
            // closing quote, then c.
            if (quoted && Traits::kClosingQuoteEndsToken) {
                // The token ends here, whatever it holds.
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

// These two explicit instantiations match the extern template declarations in the header.
template class BasicStringList<char>;
template class BasicStringList<char16_t>;
