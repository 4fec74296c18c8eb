// JsonText: the few pieces of JSON the command line prints: a string with
// the escapes JSON requires, keeping every byte, and the base64 form of raw
// bytes. A byte that is not part of valid UTF-8 (a file name the file system
// holds in another encoding, say) is written as the lone surrogate
// \udc80-\udcff of the same low byte, as the system's wide strings carry
// it and as Python's "surrogateescape" reads it back; valid UTF-8 never
// encodes a surrogate, so the form is unambiguous. Stateless.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace JsonText {

// The text in double quotes, escaped.
std::string Quote(std::string_view text);

// The bytes in base64 (RFC 4648, with padding), without quotes.
std::string Base64(std::string_view bytes);

}  // namespace JsonText
