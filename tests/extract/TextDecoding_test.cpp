// Charset detection, decoding to UTF-8 and sniffing a file's kind.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "extract/CharsetDetector.h"
#include "extract/ContentSniffer.h"
#include "extract/TextDecoder.h"

namespace {

// text (ASCII, or \x80-\xFF as Latin-1) as UTF-16 code units without a mark.
std::string Utf16(const std::string& text, bool littleEndian) {
    std::string out;
    for (unsigned char c : text) {
        out.push_back(littleEndian ? static_cast<char>(c) : '\0');
        out.push_back(littleEndian ? '\0' : static_cast<char>(c));
    }
    return out;
}

std::string DecodeInPieces(const std::string& charset, const std::string& bytes,
                           std::size_t piece) {
    TextDecoder decoder;
    decoder.Open(charset);
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += piece)
        decoder.Decode(bytes.data() + i, std::min(piece, bytes.size() - i), out);
    decoder.Finish(out);
    return out;
}

struct DecodeCase {
    const char* name;
    std::string bytes;
    bool markup;
    std::string charset;  // what detection should find
    std::string utf8;     // the decoded text
};

// Test names and failure messages show the case's name, not its bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class TextDecodingTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(TextDecodingTest, DetectsAndDecodesWhateverThePieces) {
    const DecodeCase& c = GetParam();
    std::string charset = CharsetDetector::Detect(c.bytes, c.markup);
    EXPECT_EQ(charset, c.charset);
    for (std::size_t piece : {c.bytes.size() + 1, std::size_t{1}, std::size_t{2}})
        EXPECT_EQ(DecodeInPieces(charset, c.bytes, piece), c.utf8) << "pieces of " << piece;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextDecodingTest,
    ::testing::Values(
        DecodeCase{"Utf8WithMark", "\xEF\xBB\xBFna\xC3\xAFve \xE2\x82\xAC", false, "UTF-8",
                   "na\xC3\xAFve \xE2\x82\xAC"},
        DecodeCase{"Utf16LittleEndian", std::string("\xFF\xFEh\0i\0\xE9\0", 8), false, "UTF-16LE",
                   "hi\xC3\xA9"},
        DecodeCase{"Utf16LittleEndianWithoutMark", Utf16("na\xEFve text\r\n", true), false,
                   "UTF-16LE", "na\xC3\xAFve text\r\n"},
        DecodeCase{"Utf16BigEndianWithoutMark",
                   Utf16("plain ", false) + std::string("\x30\x42\xD8\x3D\xDE\x00", 6), false,
                   "UTF-16BE", "plain \xE3\x81\x82\xF0\x9F\x98\x80"},
        DecodeCase{"LatinOneDeclaredInHtml",
                   "<html><head><meta charset=\"iso-8859-1\"></head><body>Gr\xFC\xDF"
                   "e</body></html>",
                   true, "WINDOWS-1252",
                   "<html><head><meta charset=\"iso-8859-1\"></head><body>Gr\xC3\xBC\xC3\x9F"
                   "e</body></html>"},
        DecodeCase{"CyrillicGuessed",
                   // "Привет, как дела? Это простой текст." in Windows-1251, repeated.
                   std::string(3, ' ') +
                       "\xCF\xF0\xE8\xE2\xE5\xF2, \xEA\xE0\xEA \xE4\xE5\xEB\xE0? \xDD\xF2\xEE "
                       "\xEF\xF0\xEE\xF1\xF2\xEE\xE9 \xF2\xE5\xEA\xF1\xF2. "
                       "\xCF\xF0\xE8\xE2\xE5\xF2, \xEA\xE0\xEA \xE4\xE5\xEB\xE0? \xDD\xF2\xEE "
                       "\xEF\xF0\xEE\xF1\xF2\xEE\xE9 \xF2\xE5\xEA\xF1\xF2.",
                   false, "WINDOWS-1251",
                   "   Привет, как дела? Это простой текст. Привет, как дела? Это простой "
                   "текст."}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

TEST(TextDecoderTest, MalformedUtf8BytesBecomeBlanksAndTheRestSurvives) {
    // A stray continuation byte, an overlong form and a sequence cut by the end.
    std::string bytes = "ok\x80go \xC0\xAFx \xE2\x82";
    for (std::size_t piece : {bytes.size(), std::size_t{1}})
        EXPECT_EQ(DecodeInPieces("UTF-8", bytes, piece), "ok go   x  ") << piece;
}

struct SniffCase {
    const char* name;
    std::string head;
    std::string fileName;
    DocumentKind kind;
};

// Test names and failure messages show the case's name, not its bytes.
void PrintTo(const SniffCase& c, std::ostream* os) {
    *os << c.name;
}

class ContentSnifferTest : public ::testing::TestWithParam<SniffCase> {};

TEST_P(ContentSnifferTest, ContentDecidesWhereItCan) {
    EXPECT_EQ(ContentSniffer::Sniff(GetParam().head, GetParam().fileName), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContentSnifferTest,
    ::testing::Values(
        SniffCase{"PdfNamedText", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n", "/d/notes.txt",
                  DocumentKind::Pdf},
        SniffCase{"ZipNamedDoc", std::string("PK\x03\x04\x14\0", 6), "/d/a.doc", DocumentKind::Zip},
        SniffCase{"TextNamedPdf", "plain words only\n", "/d/fake.pdf", DocumentKind::Text},
        SniffCase{"HtmlNamedTxt", "\n <!DOCTYPE html><html><p>x", "/d/page.txt",
                  DocumentKind::Html},
        SniffCase{"FragmentNamedHtm", "Hello <b>there</b>", "/d/frag.HTM", DocumentKind::Html},
        SniffCase{"XmlDeclaration", "<?xml version=\"1.0\"?><r/>", "/d/data", DocumentKind::Xml},
        SniffCase{"BinaryWithNul",
                  std::string("\x7F"
                              "ELF\x02\x01\0\0",
                              8),
                  "/d/prog.txt", DocumentKind::Binary},
        SniffCase{"LatinOneText", "caf\xE9 cr\xE8me\r\n", "/d/menu", DocumentKind::Text},
        SniffCase{"Utf16LittleEndianWithoutMark", Utf16("Some notes\r\n", true), "/d/notes.dat",
                  DocumentKind::Text},
        SniffCase{"Utf16BigEndianWithoutMarkNamedHtml", Utf16("<html><p>x</p></html>", false),
                  "/d/page.html", DocumentKind::Html},
        // Binary data whose every other byte is NUL is not taken for UTF-16:
        // small integers (control units), a NUL unit, a lone surrogate, and
        // too little ASCII.
        SniffCase{"SmallIntegersWithNuls", std::string("\x01\0\x02\0\x03\0\x04\0", 8),
                  "/d/table.bin", DocumentKind::Binary},
        SniffCase{"AsciiPairsWithANulUnit", Utf16("abc", true) + std::string(2, '\0') + "d\0",
                  "/d/a.txt", DocumentKind::Binary},
        SniffCase{"LoneSurrogate", Utf16("abcd", true) + std::string("\x00\xD8x\0", 4), "/d/a.txt",
                  DocumentKind::Binary},
        SniffCase{"MostlyNotAscii", std::string("a\0\x01\x34\x02\x35\x03\x36\x04\x37\x05\x38", 12),
                  "/d/a.txt", DocumentKind::Binary}),
    [](const ::testing::TestParamInfo<SniffCase>& info) { return info.param.name; });

}  // namespace
