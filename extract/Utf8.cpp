#include "extract/Utf8.h"

namespace Utf8 {

namespace {

// Length of the well-formed sequence at p (0 when malformed or cut short).
std::size_t SequenceAt(const unsigned char* p, std::size_t left) {
    unsigned char c = p[0];
    if (c < 0x80) return 1;
    std::size_t n;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (left < n) return 0;
    if (p[1] < lo || p[1] > hi) return 0;
    for (std::size_t i = 2; i < n; ++i)
        if ((p[i] & 0xC0) != 0x80) return 0;
    return n;
}

}  // namespace

std::size_t ValidPrefix(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        // Plain ASCII is the common case: skip it eight bytes at a time.
        while (i + 8 <= size) {
            bool ascii = true;
            for (int k = 0; k < 8; ++k) ascii = ascii && p[i + k] < 0x80;
            if (!ascii) break;
            i += 8;
        }
        if (i >= size) break;
        std::size_t n = SequenceAt(p + i, size - i);
        if (n == 0) return i;
        i += n;
    }
    return size;
}

bool LooksValid(std::string_view text) {
    std::size_t valid = ValidPrefix(text);
    if (valid == text.size()) return true;
    // A sequence cut by the end of the sample: its lead byte lies within the
    // last three bytes and only continuation bytes follow it.
    if (text.size() - valid > 3) return false;
    auto lead = static_cast<unsigned char>(text[valid]);
    if (lead < 0xC2 || lead > 0xF4) return false;
    for (std::size_t i = valid + 1; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return false;
    std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    return text.size() - valid < need;
}

std::size_t BoundaryAtOrBefore(std::string_view text, std::size_t limit) {
    if (limit >= text.size()) return text.size();
    while (limit > 0 && (static_cast<unsigned char>(text[limit]) & 0xC0) == 0x80) --limit;
    return limit;
}

}  // namespace Utf8
