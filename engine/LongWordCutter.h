// LongWordCutter: shortens every word longer than the maximum word length to
// that length, so that a long word (an identifier, a chemical name, a run of
// letters without spaces) is indexed by its beginning rather than dropped.
// The indexer cuts the text it hands to the term generator, and the search
// library cuts a query with the same function and the same length, so a
// search for the whole word meets the term the indexer wrote. Header only,
// so the search library shares it without linking the indexer; pure
// functions, any thread.
//
// The character rules are the term generator's own, so its caller hands them
// in: the UTF-8 iterator type (with raw(), which gives where the next
// character starts) and the functions that tell word characters and lower-case
// them. This header thus needs no Xapian header of its own, e.g.
//   LongWordCutter::Cut<Xapian::Utf8Iterator, Xapian::Unicode::is_wordchar,
//                       Xapian::Unicode::tolower>(text, 64)
//
// A word here is a run of word characters. CJK characters end a run:
// the term generator splits them into n-grams of its own, so they are never
// one long word. The length counts the bytes of the lower-cased word, as the
// term generator measures it, and a cut never splits a character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace LongWordCutter {

// True for the ideographs, kana and hangul that the CJK n-gram mode of the
// term generator and query parser splits into n-grams.
inline bool IsCjk(unsigned ch) {
    return (ch >= 0x2E80 && ch <= 0x2FDF) || (ch >= 0x3040 && ch <= 0x31FF) ||
           (ch >= 0x3300 && ch <= 0x9FFF) || (ch >= 0xAC00 && ch <= 0xD7AF) ||
           (ch >= 0xF900 && ch <= 0xFAFF) || (ch >= 0xFF66 && ch <= 0xFF9F) ||
           (ch >= 0x20000 && ch <= 0x2FFFF);
}

// The bytes a code point takes in UTF-8.
inline std::size_t Utf8Bytes(unsigned ch) {
    return ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
}

// False when no run of bytes that could belong to one word is longer than
// maxBytes; text that passes needs no cut. A cheap look at the bytes, so the
// careful pass runs only on text that may hold a long word.
inline bool MayHoldLongWord(std::string_view text, std::size_t maxBytes) {
    std::size_t run = 0;
    for (unsigned char c : text) {
        bool word = c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                    (c >= 'a' && c <= 'z') || c == '_';
        run = word ? run + 1 : 0;
        if (run > maxBytes) return true;
    }
    return false;
}

// text with each word longer than maxBytes cut to its longest beginning of
// at most maxBytes; everything else is kept byte for byte. maxBytes 0: no cut.
template <class Utf8Iterator, bool (*IsWordChar)(unsigned), unsigned (*ToLower)(unsigned)>
std::string Cut(std::string_view text, std::size_t maxBytes) {
    if (maxBytes == 0 || !MayHoldLongWord(text, maxBytes)) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t run = 0;  // lower-cased bytes of the word so far
    bool cutting = false;
    Utf8Iterator it(text.data(), text.size());
    const char* start = text.data();
    const char* end = text.data() + text.size();
    while (start < end) {
        unsigned ch = *it;
        ++it;
        const char* next = it == Utf8Iterator() ? end : it.raw();
        if (IsWordChar(ch) && !IsCjk(ch)) {
            std::size_t bytes = Utf8Bytes(ToLower(ch));
            if (!cutting && run + bytes <= maxBytes) {
                run += bytes;
                out.append(start, next);
            } else {
                cutting = true;
            }
        } else {
            run = 0;
            cutting = false;
            out.append(start, next);
        }
        start = next;
    }
    return out;
}

}  // namespace LongWordCutter
