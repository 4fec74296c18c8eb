// DStringList and DWStringList: lists of strings kept back to back in one
// multi-string buffer (each item NUL-terminated, the whole ended by one more
// NUL) plus an array of pointers to the items. An empty item is stored as one
// space. Also the tokenisers that fill lists from text. One owner at a time.
#pragma once

#include <cstdint>

#include "foundation/DArrayAsVector.h"
#include "foundation/DString.h"
#include "foundation/DWString.h"

class DStringList {
public:
    DStringList();
    DStringList(const DStringList& other);
    DStringList& operator=(const DStringList& other);
    ~DStringList();

    void Clear();
    int32_t Add(const char* text, int32_t length = -1);  // returns the new count
    int32_t Add(const DString& text) { return Add(text.c_str(), text.Length()); }
    int32_t Count() const;
    const char* Text() const;  // the multi-string buffer
    const char* Get(int32_t i) const;  // "" outside 0..Count()-1
    void AssignMultiString(const char* buffer, int32_t reserve = 0);
    void Assign(const DStringList& other);
    int32_t IndexOf(const char* text) const;
    int32_t IndexOfNoCase(const char* text) const;
    void Join(DString& out, const char* separator = ", ", char quote = 0) const;
    void JoinQuoteWhenNeeded(DString& out, char separator = ' ', char quote = '"') const;

    // Tokenisers: append to the list, never clear it first.
    void SplitAtChar(const char* text, char c, bool keepEmpty);
    void SplitAtAnyOf(const char* text, const char* set, bool keepEmpty);
    void SplitQuoted(const char* text, const char* set, char quote = '"');
    // (private layout filled in by the implementation)
};

// Delimiter sets the system uses.
inline constexpr const char* kFilterDelimiters = "\t\r\n ,;";
inline constexpr const char* kDialogListDelimiters = "\n\t\r ,;";
inline constexpr const char* kCommaListDelimiters = ", ";
inline constexpr const char16_t* kCommaListDelimitersW = u", ";
inline constexpr const char* kLineDelimiters = "\n\r";
