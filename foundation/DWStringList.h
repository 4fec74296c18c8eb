// DWStringList: the UTF-16 twin of DStringList, BasicStringList over 16-bit
// code units. It differs in two rules the template's traits hold:
// IndexOfNoCase ignores case by FoldCase, and SplitQuoted ends a token at its
// closing quote, even an empty one (stored as u" "). One owner at a time;
// not thread-safe.
#pragma once

#include "foundation/BasicStringList.h"

using DWStringList = BasicStringList<char16_t>;
