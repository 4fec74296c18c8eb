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

// UTF-8 text as UTF-16 code units without a mark.
std::string Utf16Of(const std::u8string& text, bool littleEndian) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) cp = (cp << 6) | (text[i + k] & 0x3F);
        i += static_cast<std::size_t>(length);
        std::u16string units;
        if (cp >= 0x10000) {
            units.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(cp));
        }
        for (char16_t unit : units) {
            char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
            out.push_back(littleEndian ? low : high);
            out.push_back(littleEndian ? high : low);
        }
    }
    return out;
}

std::string Plain(const std::u8string& text) {
    return std::string(text.begin(), text.end());
}

// Bytes of a fixed pseudo-random sequence, as a compressed or encrypted file holds.
std::string NoiseBytes(std::size_t count, unsigned seed) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        out.push_back(static_cast<char>((seed >> 16) & 0xFF));
    }
    return out;
}

// A table of little-endian 16-bit numbers, as sound samples or a mesh hold.
std::string NumberTable(std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        unsigned value = static_cast<unsigned>((i * 2654435761u) >> 7) & 0xFFFF;
        out.push_back(static_cast<char>(value & 0xFF));
        out.push_back(static_cast<char>(value >> 8));
    }
    return out;
}

// Little-endian units that are each a character a text may hold, spread over
// the whole range, with a line end now and then: what only the pattern of
// the high bytes tells from text.
std::string CharacterNoise(std::size_t count) {
    std::string out;
    unsigned seed = 11;
    for (std::size_t i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        unsigned unit = i % 40 == 39 ? 0x0A : 0xA0 + (seed >> 8) % (0xD800 - 0xA0);
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>(unit >> 8));
    }
    return out;
}

const std::u8string kGreek = u8"Καλημέρα κόσμε, αυτό είναι ένα απλό κείμενο.\r\n";
const std::u8string kRussian = u8"Съешь же ещё этих мягких французских булок, да выпей чаю.\n";
const std::u8string kJapanese =
    u8"吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。\n";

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
        // Text in another script, without a mark: its high bytes take few
        // values, and its line ends and spaces are ASCII.
        DecodeCase{"GreekUtf16LittleEndianWithoutMark", Utf16Of(kGreek + kGreek, true), false,
                   "UTF-16LE", Plain(kGreek + kGreek)},
        DecodeCase{"RussianUtf16BigEndianWithoutMark", Utf16Of(kRussian, false), false, "UTF-16BE",
                   Plain(kRussian)},
        DecodeCase{"JapaneseUtf16LittleEndianWithoutMark", Utf16Of(kJapanese, true), false,
                   "UTF-16LE", Plain(kJapanese)},
        DecodeCase{"JapaneseUtf16BigEndianWithoutMark", Utf16Of(kJapanese + kJapanese, false),
                   false, "UTF-16BE", Plain(kJapanese + kJapanese)},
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
        SniffCase{"GreekUtf16WithoutMark", Utf16Of(kGreek, true), "/d/notes.dat",
                  DocumentKind::Text},
        SniffCase{"JapaneseUtf16WithoutMark", Utf16Of(kJapanese, false), "/d/notes.dat",
                  DocumentKind::Text},
        // UTF-8 text in another script has no NUL byte and stays UTF-8.
        SniffCase{"JapaneseUtf8", Plain(kJapanese), "/d/notes.dat", DocumentKind::Text},
        // Binary data: noise spreads the high bytes as widely as the low
        // ones; a table of numbers holds control units sooner or later; a
        // few non-ASCII units are too few to judge.
        SniffCase{"NoiseWithNuls", NoiseBytes(4096, 7) + std::string(4, '\0'), "/d/a.txt",
                  DocumentKind::Binary},
        SniffCase{"CharacterNoise", CharacterNoise(2048), "/d/a.txt", DocumentKind::Binary},
        SniffCase{"NumberTable", NumberTable(2048), "/d/a.txt", DocumentKind::Binary},
        SniffCase{"ShortNonAsciiRun", Utf16Of(u8"\nΚαλη", true), "/d/a.txt", DocumentKind::Binary},
        SniffCase{"MostlyNotAscii", std::string("a\0\x01\x34\x02\x35\x03\x36\x04\x37\x05\x38", 12),
                  "/d/a.txt", DocumentKind::Binary}),
    [](const ::testing::TestParamInfo<SniffCase>& info) { return info.param.name; });

}  // namespace
