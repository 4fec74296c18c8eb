// DStringList: a list of UTF-8 strings kept back to back in one multi-string
// buffer (each item NUL-terminated, the whole ended by one more NUL) plus an
// array of pointers to the items. An empty item is stored as one space, so an
// item never ends the multi-string early. Also the tokenisers that fill lists
// from text. Its wide twin DWStringList lives in DWStringList.h (included
// here). One owner at a time; not thread-safe.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/DArrayAsVector.h"
#include "foundation/DString.h"
#include "foundation/DWString.h"
#include "foundation/DWStringList.h"

class DStringList {
  public:
    DStringList();
    DStringList(const DStringList& other);
    DStringList(DStringList&& other) noexcept;
    DStringList& operator=(const DStringList& other);
    DStringList& operator=(DStringList&& other) noexcept;
    ~DStringList();

    void Clear();
    // Adds the first length bytes of text (-1: all of it, up to a NUL in any
    // case); null, empty or "" becomes " ". Returns the new count.
    int32_t Add(const char* text, int32_t length = -1);
    int32_t Add(const DString& text) { return Add(text.c_str(), text.Length()); }
    int32_t Add(std::string_view text) {
        return Add(text.data(), static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX)));
    }
    int32_t Count() const;
    const char* Text() const;                   // the multi-string buffer
    int32_t TextUsed() const { return used_; }  // bytes of Text() in use, final NUL included
    const char* Get(int32_t i) const;           // "" outside 0..Count()-1
    // Clears, grows the text buffer to reserve when above 0, then adds each
    // NUL-terminated string of buffer up to the first empty one.
    void AssignMultiString(const char* buffer, int32_t reserve = 0);
    void Assign(const DStringList& other);
    int32_t IndexOf(const char* text) const;        // exact; -1 when absent
    int32_t IndexOfNoCase(const char* text) const;  // ignoring ASCII case
    // Appends the items to out separated by separator; a non-zero quote
    // encloses every item.
    void Join(DString& out, const char* separator = ", ", char quote = 0) const;
    // Appends the items separated by the separator character; an item holding
    // that character is enclosed in quote.
    void JoinQuoteWhenNeeded(DString& out, char separator = ' ', char quote = '"') const;
    std::vector<std::string> ToVector() const;

    // Tokenisers: append to the list, never clear it first.
    // At a delimiter the token so far is added (blank becomes " ") and
    // cleared, except that with keepEmpty off a blank token is kept and the
    // delimiter dropped. A non-blank token left at the end is added.
    void SplitAtChar(const char* text, char c, bool keepEmpty);
    void SplitAtAnyOf(const char* text, const char* set, bool keepEmpty);
    // Splits at characters of set outside quotes; the quote character toggles
    // quoting and is dropped; blank tokens are never added; an open quote runs
    // to the end.
    void SplitQuoted(const char* text, const char* set, char quote = '"');

  private:
    void GrowText(int32_t n);  // to n bytes, rebuilding the item pointers
    void Rebuild();

    int32_t count_ = 0;
    int32_t used_ = 1;
    int32_t textCapacity_ = 0;
    char* text_ = nullptr;
    DArrayAsVector<char*> items_{20};
};

// Delimiter sets the system uses.
inline constexpr const char* kFilterDelimiters = "\t\r\n ,;";
inline constexpr const char* kDialogListDelimiters = "\n\t\r ,;";
inline constexpr const char* kCommaListDelimiters = ", ";
inline constexpr const char16_t* kCommaListDelimitersW = u", ";
inline constexpr const char* kLineDelimiters = "\n\r";
