#include "extract/CharsetDetector.h"

#include <uchardet.h>

#include <algorithm>
#include <cctype>

#include "platform/CharsetConverter.h"
#include "platform/Utf8.h"

namespace {

constexpr const char* kFallback = "WINDOWS-1252";

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

bool IsKnown(const std::string& charset) {
    CharsetConverter probe;
    return probe.Open(charset.c_str());
}

}  // namespace

namespace {

// What reading a sample as UTF-16 in one byte order found: whether every
// code unit is one a text holds, and how many of them are ASCII.
struct Utf16Reading {
    bool plausible = false;
    std::size_t ascii = 0;
};

// Reads the sample as UTF-16 text in the byte order given; a last odd byte
// or a pair cut by the end of the sample is ignored. Text that is at least
// half ASCII is plausible when every unit is a text character. Text in
// another script must show more: enough units to judge, some ASCII (the
// spaces, digits and line ends every text has, so a file without NUL bytes
// is never taken for UTF-16), few private-use characters, and the pattern of
// a script: its high bytes take few values (Greek is all 0x03, Cyrillic
// 0x04, Japanese some dozens) while its low bytes take many. Binary data
// spreads both bytes alike.
Utf16Reading ReadAsUtf16(std::string_view sample, bool littleEndian) {
    Utf16Reading reading;
    std::size_t units = sample.size() / 2;
    if (units < 2) return reading;
    std::size_t ascii = 0;
    std::size_t privateUse = 0;
    bool wantLow = false;  // a high surrogate waits for its low one
    bool highSeen[256] = {};
    bool lowSeen[256] = {};
    for (std::size_t i = 0; i < units; ++i) {
        unsigned char first = static_cast<unsigned char>(sample[2 * i]);
        unsigned char second = static_cast<unsigned char>(sample[2 * i + 1]);
        unsigned unit = littleEndian ? first | (second << 8) : (first << 8) | second;
        bool low = Utf8::IsLowSurrogate(unit);
        if (wantLow != low) return reading;
        wantLow = Utf8::IsHighSurrogate(unit);
        if (unit < 0x20) {
            if (unit != '\t' && unit != '\n' && unit != '\r' && unit != '\f') return reading;
            ++ascii;
        } else if (unit < 0x7F) {
            ++ascii;
        } else if (unit == 0xFFFE || unit == 0xFFFF || (unit >= 0x7F && unit < 0xA0)) {
            return reading;
        } else {
            if (unit >= 0xE000 && unit <= 0xF8FF) ++privateUse;
            highSeen[unit >> 8] = true;
        }
        lowSeen[unit & 0xFF] = true;
    }
    reading.ascii = ascii;
    if (ascii * 2 >= units) {
        reading.plausible = true;
        return reading;
    }
    constexpr std::size_t kMinUnits = 16;
    if (units < kMinUnits || ascii == 0 || privateUse * 64 > units) return reading;
    std::size_t highValues = 0, lowValues = 0;
    for (int b = 0; b < 256; ++b) {
        highValues += highSeen[b] ? 1 : 0;
        lowValues += lowSeen[b] ? 1 : 0;
    }
    reading.plausible = highValues * 2 <= lowValues + 8;
    return reading;
}

}  // namespace

std::string CharsetDetector::Utf16WithoutMark(std::string_view sample) {
    Utf16Reading little = ReadAsUtf16(sample, true);
    Utf16Reading big = ReadAsUtf16(sample, false);
    if (little.plausible && (!big.plausible || little.ascii >= big.ascii)) return "UTF-16LE";
    if (big.plausible) return "UTF-16BE";
    return "";
}

std::size_t CharsetDetector::ByteOrderMarkLength(std::string_view text) {
    if (StartsWith(text, "\xEF\xBB\xBF")) return 3;
    if (StartsWith(text, "\xFF\xFE") || StartsWith(text, "\xFE\xFF")) return 2;
    return 0;
}

std::string CharsetDetector::Detect(std::string_view sample, bool markup) {
    if (StartsWith(sample, "\xEF\xBB\xBF")) return "UTF-8";
    if (StartsWith(sample, "\xFF\xFE")) return "UTF-16LE";
    if (StartsWith(sample, "\xFE\xFF")) return "UTF-16BE";
    // Mostly-ASCII UTF-16 is well-formed UTF-8 too, NULs and all.
    std::string utf16 = Utf16WithoutMark(sample);
    if (!utf16.empty()) return utf16;
    if (Utf8::LooksValid(sample)) return "UTF-8";
    if (markup) {
        std::string declared = DeclaredInMarkup(sample);
        // A page that declares UTF-8 but is not is better served by a guess.
        if (!declared.empty() && declared != "UTF-8" && IsKnown(declared)) return declared;
    }
    return Guess(sample);
}

std::string CharsetDetector::DeclaredInMarkup(std::string_view sample) {
    std::string head(sample.substr(0, 4096));
    std::string lower = head;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (std::string_view key : {"charset=", "encoding="}) {
        std::size_t at = lower.find(key);
        if (at == std::string::npos) continue;
        std::size_t i = at + key.size();
        while (i < lower.size() && (lower[i] == '"' || lower[i] == '\'' || lower[i] == ' ')) ++i;
        std::size_t start = i;
        while (i < lower.size() &&
               (std::isalnum(static_cast<unsigned char>(lower[i])) || lower[i] == '-' ||
                lower[i] == '_' || lower[i] == ':' || lower[i] == '.'))
            ++i;
        if (i > start) {
            std::string name = Upper(head.substr(start, i - start));
            // Browsers read a page labelled Latin-1 as Windows-1252.
            if (name == "ISO-8859-1" || name == "LATIN1" || name == "US-ASCII") name = kFallback;
            return name;
        }
    }
    return {};
}

std::string CharsetDetector::Guess(std::string_view sample) {
    uchardet_t detector = uchardet_new();
    if (detector == nullptr) return kFallback;
    std::string result;
    if (uchardet_handle_data(detector, sample.data(), sample.size()) == 0) {
        uchardet_data_end(detector);
        const char* name = uchardet_get_charset(detector);
        if (name != nullptr) result = Upper(name);
    }
    uchardet_delete(detector);
    if (result.empty() || result == "ASCII" || result == "UTF-8" || !IsKnown(result))
        return kFallback;
    return result;
}
