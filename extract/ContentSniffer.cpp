/*
 * Decides a document's kind from its first bytes in a fixed order: a zip signature, then a PDF
 * marker in the first kilobyte, then UTF-16 text, whose kind comes from the extension alone, then
 * a binary test, and last a look at the leading markup. Extension writes the lower-cased extension
 * into the caller's buffer, and the view it returns points into that buffer.
 */
#include "extract/ContentSniffer.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "extract/CharsetDetector.h"

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool OneOf(std::string_view value, std::initializer_list<std::string_view> set) {
    return std::find(set.begin(), set.end(), value) != set.end();
}

}  // namespace

// A missing dot, a trailing dot or an extension longer than size all give "". For example,
// "a.b/readme" gives "" and "x.HTML" gives "html".
std::string_view ContentSniffer::Extension(std::string_view fileName, char* buffer,
                                           std::size_t size) {
    std::size_t slash = fileName.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot + 1 >= name.size()) return {};
    std::string_view ext = name.substr(dot + 1);
    if (ext.size() > size) return {};
    for (std::size_t i = 0; i < ext.size(); ++i)
        buffer[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(ext[i])));
    return std::string_view(buffer, ext.size());
}

DocumentKind ContentSniffer::Sniff(std::string_view head, std::string_view fileName) {
    // An extension longer than 16 bytes comes back as "" and so matches no list below.
    char buffer[16];
    std::string_view extension = Extension(fileName, buffer, sizeof buffer);
    if (StartsWith(head, "PK\x03\x04")) return DocumentKind::Zip;
    // Readers accept a PDF header anywhere in the first kilobyte.
    if (head.substr(0, 1024).find("%PDF-") != std::string_view::npos) return DocumentKind::Pdf;
    // UTF-16 is tested before LooksBinary because the NUL high bytes of ASCII text in UTF-16 would
    // otherwise mark it binary.
    bool utf16 = StartsWith(head, "\xFF\xFE") || StartsWith(head, "\xFE\xFF") ||
                 !CharsetDetector::Utf16WithoutMark(head).empty();
    if (utf16) {
        if (OneOf(extension, {"htm", "html", "xhtml", "shtml"})) return DocumentKind::Html;
        if (OneOf(extension, {"xml", "xsl", "xslt", "svg", "rss", "atom"}))
            return DocumentKind::Xml;
        return DocumentKind::Text;
    }
    if (LooksBinary(head)) return DocumentKind::Binary;
    return SniffMarkup(head, extension);
}

bool ContentSniffer::LooksBinary(std::string_view head) {
    std::size_t control = 0;
    for (unsigned char c : head) {
        // One NUL byte is enough to call the head binary; ESC is counted as text.
        if (c == 0) return true;
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1B) ++control;
    }
    // With a 100-byte head, 6 control bytes give 120 > 100 and the head is binary, while 5 give
    // 100 and it is not. An empty head is not binary.
    return control * 20 > head.size();  // more than 5 % control bytes
}

DocumentKind ContentSniffer::SniffMarkup(std::string_view text, std::string_view extension) {
    // The UTF-8 mark is dropped so that a leading '<' is seen.
    if (StartsWith(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
    std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return DocumentKind::Text;
    text.remove_prefix(start);
    bool htmlName = OneOf(extension, {"htm", "html", "xhtml", "shtml", "hta"});
    bool xmlName = OneOf(extension, {"xml", "xsl", "xslt", "svg", "rss", "atom", "xsd", "rdf"});
    if (text[0] != '<') {
        // A page fragment named as HTML is still markup.
        if (htmlName && text.find('<') != std::string_view::npos) return DocumentKind::Html;
        return DocumentKind::Text;
    }
    // The HTML markers count anywhere in the first 4096 bytes, not only as the first tag.
    std::string lower = Lower(text.substr(0, 4096));
    for (std::string_view marker : {"<!doctype html", "<html", "<head", "<body", "<title"}) {
        if (lower.find(marker) != std::string::npos) return DocumentKind::Html;
    }
    if (htmlName) return DocumentKind::Html;
    // Because the HTML markers are checked first, an XHTML page that opens with "<?xml" is still
    // HTML.
    if (StartsWith(lower, "<?xml") || xmlName) return DocumentKind::Xml;
    // A text that opens with a tag and closes one is markup of some kind.
    if (lower.size() > 1 &&
        (std::isalpha(static_cast<unsigned char>(lower[1])) || lower[1] == '!') &&
        lower.find("</") != std::string::npos)
        return DocumentKind::Xml;
    return DocumentKind::Text;
}
