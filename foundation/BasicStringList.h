// BasicStringList: a list of strings kept back to back in one multi-string
// buffer (each item NUL-terminated, the whole ended by one more NUL) plus an
// array of pointers to the items. An empty item is stored as one space, so
// an item never ends the multi-string early. Also the tokenisers that fill
// lists from text. One template over the code unit: DStringList (UTF-8
// bytes, DStringList.h) and DWStringList (UTF-16 units, DWStringList.h) are
// its two instances; StringListTraits holds where they differ (the string
// type, comparing without case, the wide SplitQuoted's closing quote). One
// owner at a time; not thread-safe.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/DArrayAsVector.h"
#include "foundation/DString.h"
#include "foundation/DWString.h"

template <typename Char>
struct StringListTraits;

template <>
struct StringListTraits<char> {
    using String = DString;
    // Bytes a list's text may hold.
    static constexpr int64_t kMaxText = std::numeric_limits<int32_t>::max() - 1;
    // IndexOfNoCase ignores ASCII case only: the bytes are UTF-8.
    static bool EqualNoCase(const char* a, const char* b);
    static constexpr bool kClosingQuoteEndsToken = false;
    static constexpr const char* kCommaSpace = ", ";
};

template <>
struct StringListTraits<char16_t> {
    using String = DWString;
    static constexpr int64_t kMaxText = std::numeric_limits<int32_t>::max() / 2 - 1;
    // IndexOfNoCase ignores case by FoldCase.
    static bool EqualNoCase(const char16_t* a, const char16_t* b) {
        return CompareNoCase(a, b) == 0;
    }
    static constexpr bool kClosingQuoteEndsToken = true;
    static constexpr const char16_t* kCommaSpace = u", ";
};

template <typename Char>
class BasicStringList {
  public:
    using Traits = StringListTraits<Char>;
    using String = typename Traits::String;
    using View = std::basic_string_view<Char>;

    BasicStringList();
    BasicStringList(const BasicStringList& other);
    BasicStringList(BasicStringList&& other) noexcept;
    BasicStringList& operator=(const BasicStringList& other);
    BasicStringList& operator=(BasicStringList&& other) noexcept;
    ~BasicStringList();

    void Clear();
    // Adds the first length units of text (-1: all of it, up to a NUL in any
    // case); null or empty becomes " ". Returns the new count.
    int32_t Add(const Char* text, int32_t length = -1);
    int32_t Add(const String& text) {
        return Add(text.c_str(), static_cast<int32_t>(text.Length()));
    }
    int32_t Add(View text) {
        return Add(text.data(), static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX)));
    }
    int32_t Count() const { return count_; }
    const Char* Text() const;                   // the multi-string buffer
    int32_t TextUsed() const { return used_; }  // units of Text() in use, final NUL included
    const Char* Get(int32_t i) const;           // "" outside 0..Count()-1
    // Clears, grows the text buffer to reserve when above 0, then adds each
    // NUL-terminated string of buffer up to the first empty one.
    void AssignMultiString(const Char* buffer, int32_t reserve = 0);
    void Assign(const BasicStringList& other);
    int32_t IndexOf(const Char* text) const;        // exact; -1 when absent
    int32_t IndexOfNoCase(const Char* text) const;  // by Traits::EqualNoCase; -1 when absent
    // Appends the items to out separated by separator; a non-zero quote
    // encloses every item.
    void Join(String& out, const Char* separator = Traits::kCommaSpace, Char quote = 0) const;
    // Appends the items separated by the separator character; an item holding
    // that character is enclosed in quote.
    void JoinQuoteWhenNeeded(String& out, Char separator = ' ', Char quote = '"') const;
    std::vector<std::basic_string<Char>> ToVector() const;

    // Tokenisers: append to the list, never clear it first.
    // At a delimiter the token so far is added (blank becomes " ") and
    // cleared, except that with keepEmpty off a blank token is kept and the
    // delimiter dropped. A non-blank token left at the end is added.
    void SplitAtChar(const Char* text, Char c, bool keepEmpty);
    void SplitAtAnyOf(const Char* text, const Char* set, bool keepEmpty);
    // Splits at characters of set outside quotes; the quote character toggles
    // quoting and is dropped; blank tokens outside quotes are never added; an
    // open quote runs to the end. In the wide list a closing quote ends the
    // token at once, even an empty one (stored as " ").
    void SplitQuoted(const Char* text, const Char* set, Char quote = '"');

  private:
    void GrowText(int32_t n);  // to n units, rebuilding the item pointers
    void Rebuild();

    int32_t count_ = 0;
    int32_t used_ = 1;
    int32_t textCapacity_ = 0;
    Char* text_ = nullptr;
    DArrayAsVector<Char*> items_{20};
};

extern template class BasicStringList<char>;
extern template class BasicStringList<char16_t>;
