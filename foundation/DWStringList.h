// DWStringList: the UTF-16 twin of DStringList. Items are kept back to back in
// one multi-string buffer of char16_t (each NUL-terminated, the whole ended by
// one more NUL) plus an array of pointers to them; an empty item is stored as
// one space. Also the wide tokenisers. One owner at a time; not thread-safe.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/DArrayAsVector.h"
#include "foundation/DWString.h"

class DWStringList {
  public:
    DWStringList();
    DWStringList(const DWStringList& other);
    DWStringList(DWStringList&& other) noexcept;
    DWStringList& operator=(const DWStringList& other);
    DWStringList& operator=(DWStringList&& other) noexcept;
    ~DWStringList();

    void Clear();
    // Adds the first length units of text (-1: all of it, up to a NUL in any
    // case); null or empty becomes u" ". Returns the new count.
    int32_t Add(const char16_t* text, int32_t length = -1);
    int32_t Add(const DWString& text) {
        return Add(text.c_str(), static_cast<int32_t>(text.Length()));
    }
    int32_t Add(std::u16string_view text) {
        return Add(text.data(), static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX)));
    }
    int32_t Count() const { return count_; }
    const char16_t* Text() const { return text_; }  // the multi-string buffer
    int32_t TextUsed() const { return used_; }      // units in use, final NUL included
    const char16_t* Get(int32_t i) const;           // u"" outside 0..Count()-1
    void AssignMultiString(const char16_t* buffer, int32_t reserve = 0);
    void Assign(const DWStringList& other);
    int32_t IndexOf(const char16_t* text) const;        // exact; -1 when absent
    int32_t IndexOfNoCase(const char16_t* text) const;  // ignoring case (FoldCase)
    void Join(DWString& out, const char16_t* separator = u", ", char16_t quote = 0) const;
    void JoinQuoteWhenNeeded(DWString& out, char16_t separator = u' ', char16_t quote = u'"') const;
    std::vector<std::u16string> ToVector() const;

    // Tokenisers with the rules of DStringList's; they append, never clear.
    void SplitAtChar(const char16_t* text, char16_t c, bool keepEmpty);
    void SplitAtAnyOf(const char16_t* text, const char16_t* set, bool keepEmpty);
    // As DStringList::SplitQuoted, except that a closing quote ends the token
    // at once, even an empty one (stored as u" ").
    void SplitQuoted(const char16_t* text, const char16_t* set, char16_t quote = u'"');

  private:
    void GrowText(int32_t n);
    void Rebuild();

    int32_t count_ = 0;
    int32_t textCapacity_ = 0;
    int32_t used_ = 1;
    char16_t* text_ = nullptr;
    DArrayAsVector<char16_t*> items_{20};
};
