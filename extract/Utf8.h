// Utf8: small checks over UTF-8 byte strings that the extractors and the
// index writer share. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <string_view>

namespace Utf8 {

// The length of the longest prefix of text made of whole, well-formed UTF-8
// sequences (no overlong forms, surrogates or code points above U+10FFFF).
std::size_t ValidPrefix(std::string_view text);

// True when text is well-formed UTF-8 apart from a sequence cut short by its
// end (a sample taken from the front of a file).
bool LooksValid(std::string_view text);

// The largest n <= limit that does not split a sequence of text.
std::size_t BoundaryAtOrBefore(std::string_view text, std::size_t limit);

}  // namespace Utf8
