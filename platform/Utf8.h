// Utf8: the system's one UTF-8 codec. A decode step that yields either the
// next character of well-formed UTF-8 or one byte that starts none, the
// encoder of one code point, a few checks built on them, and the converters
// between UTF-8 and UTF-16 under which file names travel.
//
// The converters keep every byte string intact: UTF-8 -> UTF-16 -> UTF-8
// gives back the same bytes, whatever they were. Code points above U+FFFF
// travel as surrogate pairs; a byte that is not part of well-formed UTF-8
// travels as the lone surrogate U+DC00 + byte (U+DC80..U+DCFF) and comes
// back as that byte. Each caller builds its own policy for invalid bytes
// (replace, escape, keep) on Next.
//
// Pure functions, no state; any thread. Lives in platform/ because the
// registry hives, written in UTF-16, need the converters too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Utf8 {

// The first unit of the raw-byte stand-ins: byte b (0x80..0xFF) travels in
// UTF-16 as kRawByteBase + b.
inline constexpr char16_t kRawByteBase = 0xDC00;
inline constexpr char32_t kMaxCodePoint = 0x10FFFF;

constexpr bool IsHighSurrogate(char32_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
constexpr bool IsLowSurrogate(char32_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}
constexpr bool IsSurrogate(char32_t u) {
    return u >= 0xD800 && u <= 0xDFFF;
}
// True for the bytes that continue a sequence (10xxxxxx).
constexpr bool IsContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// One step of decoding.
struct Step {
    char32_t value;   // the code point; the byte itself when !valid
    uint32_t length;  // bytes taken: 1..4, and 1 for a byte that starts none
    bool valid;       // false: text[at] does not start a well-formed sequence
};

// Decodes the sequence at text[at] (at < text.size()). Well-formed means
// the shortest form of a code point up to U+10FFFF that is no surrogate, all
// of it within text; anything else (an overlong form, an encoded surrogate, a
// stray continuation byte, a sequence cut short, 0xF5..0xFF) is one invalid
// byte, and decoding goes on at the byte after it.
Step Next(std::string_view text, size_t at);

// Appends the UTF-8 form of cp (at most kMaxCodePoint). A surrogate is
// written in its three-byte form: the converters need that; callers that
// must produce valid UTF-8 check for it first.
void Append(std::string& out, char32_t cp);

// The length of the longest prefix of text made of whole, well-formed
// sequences.
size_t ValidPrefix(std::string_view text);

// True when text is well-formed apart from a sequence cut short by its end
// (a sample taken from the front of a file).
bool LooksValid(std::string_view text);

// The largest n <= limit that does not split a sequence of text (at most
// text.size()).
size_t BoundaryAtOrBefore(std::string_view text, size_t limit);

// The number of bytes that hold the first maxChars characters of text, a
// character being a byte that is no continuation byte with those after it.
size_t PrefixOfCharacters(std::string_view text, size_t maxChars);

// UTF-8 to UTF-16 by the rule above. out has room for bytes.size() units;
// returns the number written (no terminating NUL is added).
size_t ToUtf16(std::string_view bytes, char16_t* out);
std::u16string ToUtf16(std::string_view bytes);

// UTF-16 to UTF-8 by the rule above: a pair becomes one four-byte sequence,
// a lone U+DC80..U+DCFF the byte it stands for, any other lone surrogate its
// three-byte form. out has room for 3 * units.size() bytes; returns the
// number written.
size_t FromUtf16(std::u16string_view units, char* out);
std::string FromUtf16(std::u16string_view units);

}  // namespace Utf8
