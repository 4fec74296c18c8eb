// DStringList: a list of UTF-8 strings kept back to back in one multi-string
// buffer plus an array of pointers to the items (BasicStringList over bytes;
// the template holds the rules). An empty item is stored as one space. Its
// wide twin DWStringList lives in DWStringList.h (included here). One owner
// at a time; not thread-safe.
#pragma once

#include "foundation/BasicStringList.h"
#include "foundation/DWStringList.h"

using DStringList = BasicStringList<char>;

// Delimiter sets the system uses.
inline constexpr const char* kFilterDelimiters = "\t\r\n ,;";
inline constexpr const char* kDialogListDelimiters = "\n\t\r ,;";
inline constexpr const char* kCommaListDelimiters = ", ";
inline constexpr const char16_t* kCommaListDelimitersW = u", ";
inline constexpr const char* kLineDelimiters = "\n\r";
