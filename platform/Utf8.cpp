#include "platform/Utf8.h"

namespace Utf8 {

namespace {

// Length (1..4) of the well-formed sequence at p within avail bytes, or 0
// when p[0] does not start one; cp receives the value. With surrogates set,
// the three-byte forms of surrogates (ED A0..BF xx) count as well formed:
// the converters carry them as units of their own.
uint32_t SequenceAt(const unsigned char* p, size_t avail, bool surrogates, char32_t& cp) {
    const unsigned b0 = p[0];
    const auto cont = [&](size_t i, unsigned lo = 0x80, unsigned hi = 0xBF) {
        return i < avail && p[i] >= lo && p[i] <= hi;
    };
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        if (!cont(1)) return 0;
        cp = ((b0 & 0x1Fu) << 6) | (p[1] & 0x3Fu);
        return 2;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        const unsigned lo = b0 == 0xE0 ? 0xA0 : 0x80;
        const unsigned hi = b0 == 0xED && !surrogates ? 0x9F : 0xBF;
        if (!cont(1, lo, hi) || !cont(2)) return 0;
        cp = ((b0 & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (!cont(1, b0 == 0xF0 ? 0x90 : 0x80, b0 == 0xF4 ? 0x8F : 0xBF) || !cont(2) || !cont(3)) {
            return 0;
        }
        cp = ((b0 & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
        return 4;
    }
    return 0;
}

// Writes the UTF-8 form of cp to o; returns its length.
uint32_t Encode(char32_t cp, unsigned char* o) {
    if (cp < 0x80) {
        o[0] = static_cast<unsigned char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        o[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
        o[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        o[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
        o[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        o[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 3;
    }
    o[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
    o[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
    o[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    o[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 4;
}

const unsigned char* Bytes(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

}  // namespace

Step Next(std::string_view text, size_t at) {
    const unsigned char* p = Bytes(text) + at;
    char32_t cp = 0;
    uint32_t length = SequenceAt(p, text.size() - at, false, cp);
    if (length == 0) return {p[0], 1, false};
    return {cp, length, true};
}

void Append(std::string& out, char32_t cp) {
    unsigned char bytes[4];
    out.append(reinterpret_cast<const char*>(bytes), Encode(cp, bytes));
}

size_t ValidPrefix(std::string_view text) {
    const unsigned char* p = Bytes(text);
    const size_t size = text.size();
    size_t i = 0;
    while (i < size) {
        // Plain ASCII is the common case: skip it eight bytes at a time.
        while (i + 8 <= size) {
            bool ascii = true;
            for (int k = 0; k < 8; ++k) ascii = ascii && p[i + k] < 0x80;
            if (!ascii) break;
            i += 8;
        }
        if (i >= size) break;
        char32_t cp = 0;
        uint32_t n = SequenceAt(p + i, size - i, false, cp);
        if (n == 0) return i;
        i += n;
    }
    return size;
}

bool LooksValid(std::string_view text) {
    const size_t valid = ValidPrefix(text);
    if (valid == text.size()) return true;
    // A sequence cut by the end of the sample: its lead byte lies within the
    // last three bytes and only continuation bytes follow it.
    if (text.size() - valid > 3) return false;
    const auto lead = static_cast<unsigned char>(text[valid]);
    if (lead < 0xC2 || lead > 0xF4) return false;
    for (size_t i = valid + 1; i < text.size(); ++i)
        if (!IsContinuation(text[i])) return false;
    const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    return text.size() - valid < need;
}

size_t BoundaryAtOrBefore(std::string_view text, size_t limit) {
    if (limit >= text.size()) return text.size();
    while (limit > 0 && IsContinuation(text[limit])) --limit;
    return limit;
}

size_t PrefixOfCharacters(std::string_view text, size_t maxChars) {
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsContinuation(text[i])) continue;  // part of the same character
        if (chars == maxChars) return i;
        ++chars;
    }
    return text.size();
}

// The result must encode back to the same bytes, and FromUtf16 pairs a high
// surrogate with a following low one and turns U+DC80..U+DCFF into single
// bytes. So a three-byte surrogate decodes to its bytes one by one (as
// U+DC00 + byte) when it is U+DC80..U+DCFF itself, or when it is a high
// surrogate whose next unit would be a low surrogate (a lone low one, or a
// raw byte).
size_t ToUtf16(std::string_view bytes, char16_t* out) {
    const unsigned char* in = Bytes(bytes);
    const size_t n = bytes.size();
    char16_t* o = out;
    size_t chainEnd = 0;  // high surrogates before this offset share chainRaw
    bool chainRaw = false;
    size_t i = 0;
    while (i < n) {
        // Plain ASCII, the bulk of most names, goes straight through.
        if (in[i] < 0x80) {
            *o++ = static_cast<char16_t>(in[i++]);
            continue;
        }
        char32_t cp = 0;
        const uint32_t len = SequenceAt(in + i, n - i, true, cp);
        bool raw = len == 0;
        if (len == 3 && cp >= 0xDC80 && cp <= 0xDCFF) raw = true;
        if (len == 3 && IsHighSurrogate(cp)) {
            if (i >= chainEnd) {
                // A run of three-byte high surrogates all go the same way:
                // each one turned into bytes starts with a low unit, U+DCED.
                size_t j = i;
                char32_t next = 0;
                uint32_t nextLen = 0;
                while (j < n && (nextLen = SequenceAt(in + j, n - j, true, next)) == 3 &&
                       IsHighSurrogate(next)) {
                    j += 3;
                }
                chainEnd = j;
                chainRaw = j < n && (nextLen == 0 || (nextLen == 3 && IsLowSurrogate(next)));
            }
            raw = chainRaw;
        }
        if (raw) {
            const uint32_t count = len == 0 ? 1 : len;
            for (uint32_t k = 0; k < count; ++k)
                *o++ = static_cast<char16_t>(kRawByteBase + in[i + k]);
            i += count;
            continue;
        }
        if (cp > 0xFFFF) {
            cp -= 0x10000;
            *o++ = static_cast<char16_t>(0xD800 + (cp >> 10));
            *o++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            *o++ = static_cast<char16_t>(cp);
        }
        i += len;
    }
    return static_cast<size_t>(o - out);
}

std::u16string ToUtf16(std::string_view bytes) {
    std::u16string out(bytes.size(), u'\0');
    out.resize(ToUtf16(bytes, out.data()));
    return out;
}

size_t FromUtf16(std::u16string_view units, char* out) {
    unsigned char* o = reinterpret_cast<unsigned char*>(out);
    const size_t n = units.size();
    for (size_t i = 0; i < n; ++i) {
        char32_t u = units[i];
        if (IsHighSurrogate(u) && i + 1 < n && IsLowSurrogate(units[i + 1])) {
            u = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
            ++i;
        } else if (u >= 0xDC80 && u <= 0xDCFF) {
            // The stand-in for a byte that was not valid UTF-8.
            *o++ = static_cast<unsigned char>(u - kRawByteBase);
            continue;
        }
        o += Encode(u, o);
    }
    return static_cast<size_t>(o - reinterpret_cast<unsigned char*>(out));
}

std::string FromUtf16(std::u16string_view units) {
    std::string out(3 * units.size(), '\0');
    out.resize(FromUtf16(units, out.data()));
    return out;
}

}  // namespace Utf8
