// JsonText: the few pieces of JSON the command line prints: a string with
// the escapes JSON requires (bytes that are not valid UTF-8 become U+FFFD so
// the document stays valid). Stateless.
#pragma once

#include <string>
#include <string_view>

namespace JsonText {

// The text in double quotes, escaped.
std::string Quote(std::string_view text);

}  // namespace JsonText
