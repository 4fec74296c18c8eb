/*
 * Tests the UTF-8 and UTF-16 conversions shared by DString and DWString, then DWString's own
 * editing. A byte that is not part of a valid sequence decodes to the unit U+DC00 plus that byte
 * (0x80 gives U+DC80), and encoding turns such a unit back into the byte, so any byte string
 * survives a round trip. A three-byte form that would read back as such a unit, or that pairs with
 * a following low half, is kept as raw bytes. Other lone halves pass through as three-byte forms.
 * Decode and Encode each run one direction, and comparisons go through Hex, so a failure shows
 * code units.
 */
#include "foundation/DWString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Each byte prints as two hex digits and a space; "XX " plus its NUL fits in four chars.
std::string Hex(std::string_view bytes) {
    std::string out;
    char two[4];
    for (unsigned char b : bytes) {
        std::snprintf(two, sizeof two, "%02X ", b);
        out += two;
    }
    return out;
}

// Four hex digits, a space and a NUL need 6 of the 8 chars.
std::string Hex(std::u16string_view units) {
    std::string out;
    char four[8];
    for (char16_t u : units) {
        std::snprintf(four, sizeof four, "%04X ", static_cast<unsigned>(u));
        out += four;
    }
    return out;
}

// Decodes exactly n bytes from a heap block of that size, so that a read past
// the input is caught by the sanitizer build.
std::u16string Decode(const std::string& bytes) {
    // At least one byte is allocated, so empty input still gives a valid pointer. The capacity-1
    // target forces the decoder to grow.
    std::unique_ptr<char[]> exact(new char[bytes.size() ? bytes.size() : 1]);
    std::memcpy(exact.get(), bytes.data(), bytes.size());
    DWString w(static_cast<int32_t>(1));
    w.AssignFromUtf8(exact.get(), static_cast<int32_t>(bytes.size()));
    // The decoded text must end in NUL exactly at its length.
    EXPECT_EQ(w.c_str()[w.Length()], u'\0');
    return w.u16str();
}

// Goes through the DString constructor that takes UTF-16 and a unit count.
std::string Encode(const std::u16string& units) {
    DString s(units.data(), static_cast<int32_t>(units.size()));
    return s.str();
}

struct Conversion {
    const char* what;
    std::string bytes;
    std::u16string units;
};

// Each row decodes to its units and the units encode back to the same bytes.
const Conversion kRoundTrips[] = {
    {"ascii", "report.txt", u"report.txt"},
    {"accent", "caf\xC3\xA9", u"caf\u00E9"},
    {"euro", "\xE2\x82\xAC", u"\u20AC"},
    {"two-byte edge", "\xC2\x80\xDF\xBF", u"\u0080\u07FF"},
    {"three-byte edge", "\xE0\xA0\x80\xEF\xBF\xBF", u"\u0800\uFFFF"},
    {"cjk", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.doc", u"\u65E5\u672C\u8A9E.doc"},
    {"emoji", "\xF0\x9F\x98\x80 x", u"\U0001F600 x"},
    {"highest", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    {"lone high surrogate", "\xED\xA0\x80", u"\xD800"},
    {"lone high then text",
     "\xED\xAF\xBF"
     "a",
     u"\xDBFF"
     u"a"},
    {"lone low surrogate", "\xED\xB0\x80", u"\xDC00"},
    {"lone low after a pair", "\xF0\x9F\x98\x80\xED\xBF\xBF", u"\U0001F600\xDFFF"},
    {"two high halves", "\xED\xA0\x80\xED\xA0\x81", u"\xD800\xD801"},
    {"raw byte", "\x80", u"\xDC80"},
    {"raw latin-1 name", "caf\xE9.txt", u"caf\xDCE9.txt"},
    {"raw bytes in a row", "\xFF\xFE\xC0\xC1\xF5", u"\xDCFF\xDCFE\xDCC0\xDCC1\xDCF5"},
    {"overlong slash", "\xC0\xAF", u"\xDCC0\xDCAF"},
    {"overlong three-byte", "\xE0\x80\xAF", u"\xDCE0\xDC80\xDCAF"},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},
    {"cut two-byte at end", "a\xC3", u"a\xDCC3"},
    {"cut three-byte at end", "\xE2\x82", u"\xDCE2\xDC82"},
    {"cut four-byte at end", "\xF0\x9F\x98", u"\xDCF0\xDC9F\xDC98"},
    {"cut sequence then ascii",
     "\xE2\x82"
     "a",
     u"\xDCE2\xDC82"
     u"a"},
    // The three-byte form of U+DC80..U+DCFF would read back as one raw byte,
    // so it stays as its three bytes.
    {"encoded raw-byte stand-in", "\xED\xB2\x80", u"\xDCED\xDCB2\xDC80"},
    // A high half followed by a low one would be paired into four bytes.
    {"high then low halves", "\xED\xA0\x80\xED\xB0\x80", u"\xDCED\xDCA0\xDC80\xDC00"},
    {"high half then raw byte", "\xED\xA0\x80\x80", u"\xDCED\xDCA0\xDC80\xDC80"},
    {"high halves then raw byte", "\xED\xA0\x80\xED\xA0\x81\xFF",
     u"\xDCED\xDCA0\xDC80\xDCED\xDCA0\xDC81\xDCFF"},
    {"high half then pair", "\xED\xA0\x80\xF0\x9F\x98\x80", u"\xD800\U0001F600"},
};

// Every row is checked in both directions: bytes to units, then those units back to the same
// bytes.
TEST(Utf8ConversionTest, TableRoundTrips) {
    for (const Conversion& c : kRoundTrips) {
        std::u16string units = Decode(c.bytes);
        EXPECT_EQ(Hex(units), Hex(c.units)) << c.what;
        EXPECT_EQ(Hex(Encode(units)), Hex(c.bytes)) << c.what;
    }
}

// A high half followed by a low half encodes as one four-byte sequence. Reversed or lone halves
// take three bytes each. Only U+DC80..U+DCFF become a single byte; their neighbours U+DC7F and
// U+DD00 do not.
TEST(Utf8ConversionTest, EncodesEachUnitOrPair) {
    struct Case {
        std::u16string units;
        std::string bytes;
    };
    const Case cases[] = {
        {u"\u00E9", "\xC3\xA9"},
        {u"\u20AC", "\xE2\x82\xAC"},
        {u"\xD800", "\xED\xA0\x80"},
        {u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
        {u"\xDE00\xD83D", "\xED\xB8\x80\xED\xA0\xBD"},  // reversed halves are two lone ones
        {u"\xDC80", "\x80"},
        {u"\xDCFF"
         u"a",
         "\xFF"
         "a"},
        {u"\xDC7F", "\xED\xB1\xBF"},
        {u"\xDD00", "\xED\xB4\x80"},
        {u"a\xD800", "a\xED\xA0\x80"},
    };
    for (const Case& c : cases) EXPECT_EQ(Hex(Encode(c.units)), Hex(c.bytes)) << Hex(c.units);

    DString s(static_cast<int32_t>(1));
    // -1 measures to the NUL. For this one unit the capacity must be at least 5 * 1 + 12 bytes.
    s.AssignFromWideUtf8(u"\u00E9", -1);
    EXPECT_EQ(s.str(), "\xC3\xA9");
    EXPECT_GE(s.Capacity(), 1 * 5 + 12);
    // Null input and a count of 0 both give an empty string.
    s.AssignFromWideUtf8(nullptr);
    EXPECT_EQ(s.str(), "");
    s.AssignFromWideUtf8(u"abc", 0);
    EXPECT_EQ(s.str(), "");
    EXPECT_EQ(DString(u"x\u00E9", -1).str(), "x\xC3\xA9");
    EXPECT_EQ(DWString(u"\U0001F600").ToUtf8().str(), "\xF0\x9F\x98\x80");
}

// The given length is a hard stop, even in the middle of a sequence, so the cut euro sign becomes
// two raw-byte units.
TEST(Utf8ConversionTest, DecodingStopsAtTheGivenLength) {
    const char text[] = "\xE2\x82\xAC";
    DWString w;
    w.AssignFromUtf8(text, 2);  // the third byte is past the given length
    EXPECT_EQ(Hex(w.view()), Hex(u"\xDCE2\xDC82"));
    w.AssignFromUtf8(text, -1);
    EXPECT_EQ(Hex(w.view()), Hex(u"\u20AC"));
    // A lone continuation byte becomes a raw-byte unit.
    w.AssignFromUtf8("\xA9", -1);
    EXPECT_EQ(Hex(w.view()), Hex(u"\xDCA9"));
    w.AssignFromUtf8("", -1);
    EXPECT_TRUE(w.IsEmpty());
    // Null input gives an empty string even with a length of 5.
    w.AssignFromUtf8(nullptr, 5);
    EXPECT_TRUE(w.IsEmpty());
}

// Every byte string must come back unchanged. All strings of one and two
// bytes, all of three and four bytes over the bytes where the rules change,
// and random longer ones.
TEST(Utf8ConversionTest, EveryByteStringRoundTrips) {
    DWString wide;
    DString back;
    // Copies the input into an exactly sized heap block, converts it both ways and reports all
    // three forms on a mismatch. It returns false so that the ASSERT in the caller stops every
    // loop at the first failure.
    auto check = [&](const std::string& bytes) {
        std::unique_ptr<char[]> exact(new char[bytes.size()]);
        std::memcpy(exact.get(), bytes.data(), bytes.size());
        wide.AssignFromUtf8(exact.get(), static_cast<int32_t>(bytes.size()));
        back.AssignFromWideUtf8(wide.c_str(), static_cast<int32_t>(wide.Length()));
        if (back.view() != bytes) {
            ADD_FAILURE() << Hex(bytes) << "-> " << Hex(wide.view()) << "-> " << Hex(back.view());
            return false;
        }
        return true;
    };
    // NUL is left out: the encoded text ends at the first NUL.
    for (int a = 1; a < 256; ++a) {
        ASSERT_TRUE(check(std::string(1, static_cast<char>(a))));
        for (int b = 1; b < 256; ++b) {
            ASSERT_TRUE(check({static_cast<char>(a), static_cast<char>(b)}));
        }
    }
    // Three- and four-byte strings take every position from these 29 values, which gives 29^3 +
    // 29^4 checks. None of them is 0, so no NUL is built.
    const unsigned char edges[] = {0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xAF, 0xB0, 0xB2,
                                   0xB3, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED,
                                   0xEE, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xF8, 0xFC, 0xFF};
    std::string bytes(4, ' ');
    for (unsigned char a : edges) {
        for (unsigned char b : edges) {
            for (unsigned char c : edges) {
                bytes.assign({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
                ASSERT_TRUE(check(bytes));
                for (unsigned char d : edges) {
                    bytes.push_back(static_cast<char>(d));
                    ASSERT_TRUE(check(bytes));
                    bytes.pop_back();
                }
            }
        }
    }
    // A fixed seed makes a failing string come back on every run. Lengths are 1 to 16 bytes.
    std::mt19937 random(20240611);
    for (int round = 0; round < 20000; ++round) {
        std::string text(1 + random() % 16, ' ');
        for (char& ch : text) {
            // Half the bytes from the edge set, to make sequences likely.
            ch = static_cast<char>(random() % 2 ? edges[random() % sizeof edges]
                                                : 1 + random() % 255);
        }
        ASSERT_TRUE(check(text));
    }
}

// UTF-16 without unpaired U+DC80..U+DCFF (those stand for raw bytes) comes
// back unchanged too.
TEST(Utf8ConversionTest, WideTextRoundTrips) {
    // Lone halves at both ends of each range, and U+DC7F and U+DD00 on either side of the raw-byte
    // range, but nothing inside it. A U+D800 drawn before a U+DC00 forms a real pair, which must
    // also come back intact.
    const char16_t units[] = {u'a',   0x7F,   0x80,   0x7FF,  0x800,  0xD7FF, 0xD800, 0xDBFF,
                              0xDC00, 0xDC7F, 0xDD00, 0xDFFF, 0xE000, 0xFFFD, 0xFFFF};
    std::mt19937 random(7);
    DString utf8;
    for (int round = 0; round < 20000; ++round) {
        std::u16string text;
        size_t n = 1 + random() % 8;
        while (text.size() < n) {
            char16_t u = units[random() % (sizeof units / sizeof units[0])];
            text.push_back(u);
        }
        utf8.AssignFromWideUtf8(text.data(), static_cast<int32_t>(text.size()));
        // Constructing a DWString from a DString decodes the UTF-8 text.
        DWString back(utf8);
        ASSERT_EQ(Hex(back.view()), Hex(text)) << Hex(utf8.view());
    }
}

TEST(DWStringTest, ConstructionAndGrowth) {
    DWString empty;
    // The default capacity is 512 with a buffer already allocated, unlike the failed DString that
    // has none.
    EXPECT_EQ(empty.Capacity(), 512);
    EXPECT_NE(empty.Buffer(), nullptr);
    EXPECT_EQ(empty.Length(), 0u);

    DWString fromUtf8("caf\xC3\xA9");
    EXPECT_EQ(fromUtf8.Capacity(), 6);  // byte length + 1
    EXPECT_EQ(fromUtf8.u16str(), u"caf\u00E9");

    DWString s(static_cast<int32_t>(4));
    const char16_t* before = s.c_str();
    s.Append(u"abc", 3);
    EXPECT_EQ(s.c_str(), before);
    // Growth follows the same rule as DString.
    s.Append(u"de", 2);  // 3 + 2 >= 4: 4 + 3 + 2
    EXPECT_EQ(s.Capacity(), 9);
    // Empty and null appends change nothing.
    s.Append(u"");
    s.Append(nullptr);
    s.AppendInt(-17);
    EXPECT_EQ(s.u16str(), u"abcde-17");

    // Appending its own text must survive the growth that moves the buffer.
    s.Append(s.c_str());  // its own text, through a growth
    EXPECT_EQ(s.u16str(), u"abcde-17abcde-17");

    DWString moved(std::move(s));
    EXPECT_EQ(moved.u16str(), u"abcde-17abcde-17");
    EXPECT_EQ(s.u16str(), u"");  // NOLINT: a moved-from string reads as empty
    s.Append(u"again");
    EXPECT_EQ(s.u16str(), u"again");
}

// Insert behaves as in DString: a position past the end appends and empty text changes nothing.
TEST(DWStringTest, InsertReplaceTruncateBlank) {
    DWString s(u"held");
    s.Insert(u"llo wor", 2);
    EXPECT_EQ(s.u16str(), u"hello world");
    s.Insert(u"!", 99);
    s.Insert(u"", 0);
    EXPECT_EQ(s.u16str(), u"hello world!");

    struct Replace {
        const char16_t* text;
        const char16_t* find;
        const char16_t* replacement;
        const char16_t* expected;
    };
    // After each replacement the search starts again from the start. So "aabb" becomes "ab" and
    // then "", and when the replacement holds the search text nothing is replaced, since the
    // search would never end.
    const Replace replaces[] = {
        {u"a\\b\\c", u"\\", u"/", u"a/b/c"},
        {u"aabb", u"ab", u"", u""},          // searched again from the start
        {u"abab", u"ab", u"xaby", u"abab"},  // replacement holds find: nothing
        {u"x..y", u".", u"", u"xy"},
        {u"none", u"z", u"q", u"none"},
    };
    for (const Replace& r : replaces) {
        DWString t(r.text);
        t.ReplaceAll(r.find, r.replacement);
        EXPECT_EQ(t.u16str(), r.expected);
    }

    DWString cut(u"abcdef");
    cut.Truncate(-3);
    EXPECT_EQ(cut.u16str(), u"abc");
    cut.Truncate(-10);
    EXPECT_EQ(cut.u16str(), u"");

    // Only ASCII white space counts as blank; U+00A0 and U+3000 do not.
    EXPECT_TRUE(DWString(u"\t \r\n").IsBlank());
    EXPECT_TRUE(DWString().IsBlank());
    EXPECT_FALSE(DWString(u"\u00A0").IsBlank());
    EXPECT_FALSE(DWString(u" \u3000x").IsBlank());
}

// Folding covers Latin-1, Cyrillic, Greek and Latin Extended letters. U+00D7 and U+00F7 sit 0x20
// apart like a case pair but are not letters, so they stay different.
TEST(DWStringTest, CaseFolding) {
    EXPECT_EQ(CompareNoCase(u"R\u00C9SUM\u00C9.DOC", u"r\u00E9sum\u00E9.doc"), 0);
    EXPECT_EQ(CompareNoCase(u"\u0416\u0401\u0394\u0154", u"\u0436\u0451\u03B4\u0155"), 0);
    EXPECT_LT(CompareNoCase(u"a", u"B"), 0);
    EXPECT_NE(CompareNoCase(u"\u00D7", u"\u00F7"), 0);
    DWString t(u"ABC\u00C0");
    t.ToLower();
    EXPECT_EQ(t.u16str(), u"abc\u00E0");
}

// A failed Reserve throws and keeps the text, as in DString.
TEST(DWStringTest, FailedGrowthThrowsAndKeepsTheText) {
    DWString s(u"keep");
    EXPECT_THROW(s.Reserve(INT32_MAX), DOutOfMemory);
    EXPECT_EQ(s.u16str(), u"keep");
}

}  // namespace
