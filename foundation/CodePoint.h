// CodePoint: one Unicode code point written as UTF-8, as character
// references and escapes in markup are decoded. Values that are no
// characters (NUL, surrogates, beyond U+10FFFF) become U+FFFD, so decoded
// text is always valid UTF-8 and never holds a NUL. Pure; any thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Utf8.h"

namespace CodePoint {

inline void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp == 0 || Utf8::IsSurrogate(cp) || cp > Utf8::kMaxCodePoint) cp = 0xFFFD;
    Utf8::Append(out, cp);
}

}  // namespace CodePoint
