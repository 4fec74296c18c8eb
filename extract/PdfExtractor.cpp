#include "extract/PdfExtractor.h"

#include <string>

namespace {

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// A letter of a word in UTF-8: ASCII letters and every byte of a non-ASCII
// character (most of which, in running text, are letters).
bool IsWordByte(char c) {
    return IsAsciiLetter(c) || (static_cast<unsigned char>(c) & 0x80);
}
bool StartsLowerCase(const std::string& text, size_t at) {
    if (at >= text.size()) return false;
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c >= 'a' && c <= 'z') return true;
    // Latin-1 supplement and Latin Extended-A lower-case letters (ä, é, ß,
    // ł, ...): U+00DF-U+00FF, and the odd code points of U+0100-U+017F.
    if (c == 0xC3 && at + 1 < text.size()) {
        const unsigned char d = static_cast<unsigned char>(text[at + 1]);
        return d >= 0x9F && d <= 0xBF && d != 0xB7;
    }
    if ((c == 0xC4 || c == 0xC5) && at + 1 < text.size()) {
        const unsigned char d = static_cast<unsigned char>(text[at + 1]);
        return (d & 1) != 0;
    }
    return false;
}

}  // namespace

std::string PdfExtractor::JoinLineEndHyphens(const std::string& text) {
    std::string out;
    std::string halves;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '-' && i > 0 && IsWordByte(text[i - 1])) {
            // The hyphen ends its line (blanks may follow it)...
            size_t next = i + 1;
            while (next < text.size() && (text[next] == ' ' || text[next] == '\t')) ++next;
            size_t afterBreak = next;
            if (afterBreak < text.size() && text[afterBreak] == '\r') ++afterBreak;
            if (afterBreak < text.size() && text[afterBreak] == '\n') {
                ++afterBreak;
                while (afterBreak < text.size() &&
                       (text[afterBreak] == ' ' || text[afterBreak] == '\t'))
                    ++afterBreak;
                // ...and the word goes on in lower case on the next one.
                if (StartsLowerCase(text, afterBreak)) {
                    size_t start = out.size();
                    while (start > 0 && IsWordByte(out[start - 1])) --start;
                    size_t end = afterBreak;
                    while (end < text.size() && IsWordByte(text[end])) ++end;
                    halves +=
                        out.substr(start) + ' ' + text.substr(afterBreak, end - afterBreak) + ' ';
                    i = afterBreak;
                    continue;
                }
            }
        }
        out.push_back(c);
        ++i;
    }
    if (!halves.empty()) {
        if (!out.empty() && out.back() != '\n') out.push_back('\n');
        halves.back() = '\n';
        out += halves;
    }
    return out;
}
