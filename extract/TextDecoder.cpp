/*
 * Decodes pieces of text to UTF-8 along one of two paths chosen by Open: UTF-8 is validated here,
 * any other charset goes through converter_. Open must come first and resets the start and
 * held-back state, so one decoder serves file after file; Finish writes out what is still held.
 */
#include "extract/TextDecoder.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/Utf8.h"

std::string TextDecoder::Open(const std::string& charset) {
    atStart_ = true;
    pending_.clear();
    // Only these two exact spellings take the UTF-8 path.
    utf8_ = charset == "UTF-8" || charset == "UTF8";
    if (utf8_) return "UTF-8";
    if (converter_.Open(charset.c_str())) return charset;
    converter_.Open("WINDOWS-1252");
    return "WINDOWS-1252";
}

void TextDecoder::Decode(const char* bytes, std::size_t count, std::string& out) {
    if (!utf8_) {
        std::size_t before = out.size();
        converter_.Convert(bytes, count, out);
        // A byte-order mark in the input comes out as U+FEFF; it is no text.
        if (atStart_ && out.size() > before) {
            if (out.compare(before, 3, "\xEF\xBB\xBF") == 0) out.erase(before, 3);
            atStart_ = false;
        }
        return;
    }
    pending_.append(bytes, count);
    std::string_view text(pending_);
    // Up to two bytes that could begin a byte-order mark wait for more, so a mark split across
    // pieces is still dropped.
    if (atStart_) {
        if (text.size() < 3 && std::string_view("\xEF\xBB\xBF").substr(0, text.size()) == text)
            return;  // maybe the start of a mark: wait for more
        if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
        atStart_ = false;
    }
    while (!text.empty()) {
        std::size_t valid = Utf8::ValidPrefix(text);
        out.append(text.data(), valid);
        text.remove_prefix(valid);
        if (text.empty()) break;
        // A lead byte whose sequence may continue in the next piece.
        if (text.size() < 4 && Utf8::LooksValid(text)) break;
        // Each malformed byte becomes one blank and the scan resumes at the next byte.
        out.push_back(' ');
        text.remove_prefix(1);
    }
    pending_.assign(text);
}

void TextDecoder::Finish(std::string& out) {
    if (!utf8_) {
        converter_.Finish(out);
        return;
    }
    if (!pending_.empty()) {
        std::string_view text(pending_);
        if (atStart_ && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
        // Bytes held at the end are an incomplete sequence and give a single blank.
        if (!text.empty()) out.push_back(' ');
    }
    pending_.clear();
    atStart_ = false;
}

// Compares upper case: names beginning ISO-2022, UTF-7 or HZ and the four listed names are
// refused; any other is accepted.
bool TextDecoder::CanStartMidText(const std::string& charset) {
    std::string name = charset;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    auto starts = [&name](std::string_view prefix) { return name.rfind(prefix, 0) == 0; };
    if (starts("ISO-2022") || starts("UTF-7") || starts("HZ")) return false;
    if (name == "UTF-16" || name == "UTF-32" || name == "UCS-2" || name == "UCS-4") return false;
    return true;
}
