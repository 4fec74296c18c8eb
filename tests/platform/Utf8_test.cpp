// The one UTF-8 codec: what counts as well-formed, what the converters turn
// each byte string into, and that every byte string comes back unchanged.
#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Each byte becomes two uppercase hex digits and a space; piece holds "FF " and its NUL. Comparing
// these strings makes failures readable.
std::string Hex(std::string_view bytes) {
    std::string out;
    char piece[4];
    for (char c : bytes) {
        std::snprintf(piece, sizeof piece, "%02X ", static_cast<unsigned char>(c));
        out += piece;
    }
    return out;
}

// Each unit becomes four hex digits and a space; piece holds "FFFF " and its NUL.
std::string Hex(std::u16string_view units) {
    std::string out;
    char piece[6];
    for (char16_t u : units) {
        std::snprintf(piece, sizeof piece, "%04X ", static_cast<unsigned>(u));
        out += piece;
    }
    return out;
}

// For an invalid step, the cases expect the lead byte itself as value and a length of 1.
struct StepCase {
    const char* name;
    std::string bytes;
    char32_t value;
    uint32_t length;
    bool valid;
};

// Every invalid input consumes exactly one byte and reports that byte, so a caller can always move
// forward one byte and go on.
TEST(Utf8, NextTakesOneCharacterOrOneByteThatStartsNone) {
    const std::vector<StepCase> cases = {
        {"ASCII", "A", U'A', 1, true},
        {"NUL is a character", std::string(1, '\0'), 0, 1, true},
        {"smallest two-byte", "\xC2\x80", 0x80, 2, true},
        {"largest two-byte", "\xDF\xBF", 0x7FF, 2, true},
        {"smallest three-byte", "\xE0\xA0\x80", 0x800, 3, true},
        {"last before the surrogates", "\xED\x9F\xBF", 0xD7FF, 3, true},
        {"first after the surrogates", "\xEE\x80\x80", 0xE000, 3, true},
        {"largest three-byte", "\xEF\xBF\xBF", 0xFFFF, 3, true},
        {"smallest four-byte", "\xF0\x90\x80\x80", 0x10000, 4, true},
        {"largest code point", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4, true},
        {"only the first character", "\xC3\xA9\xC3\xA9", 0xE9, 2, true},
        {"beyond the largest code point", "\xF4\x90\x80\x80", 0xF4, 1, false},
        {"lead byte past F4", "\xF5\x80\x80\x80", 0xF5, 1, false},
        {"FF", "\xFF", 0xFF, 1, false},
        {"overlong slash C0", "\xC0\xAF", 0xC0, 1, false},
        {"overlong C1", "\xC1\xBF", 0xC1, 1, false},
        {"overlong three-byte", "\xE0\x9F\xBF", 0xE0, 1, false},
        {"overlong four-byte", "\xF0\x8F\xBF\xBF", 0xF0, 1, false},
        {"encoded high surrogate", "\xED\xA0\x80", 0xED, 1, false},
        {"encoded low surrogate", "\xED\xBF\xBF", 0xED, 1, false},
        {"stray continuation byte", "\x80", 0x80, 1, false},
        {"two-byte cut short", "\xC3", 0xC3, 1, false},
        {"three-byte cut short", "\xE6\x97", 0xE6, 1, false},
        {"four-byte cut short", "\xF0\x9F\x98", 0xF0, 1, false},
        {"continuation replaced by ASCII", "\xC3(", 0xC3, 1, false},
        {"third byte no continuation", "\xE6\x97(", 0xE6, 1, false},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Utf8::Step step = Utf8::Next(c.bytes, 0);
        EXPECT_EQ(static_cast<uint32_t>(step.value), static_cast<uint32_t>(c.value));
        EXPECT_EQ(step.length, c.length);
        EXPECT_EQ(step.valid, c.valid);
    }
}

// Offset 1 starts at the two-byte e acute, giving 0xE9; offset 3 sees E6 97 then the end, so the
// step is invalid with value 0xE6; offset 4 sees a lone continuation byte.
TEST(Utf8, NextStartsAtTheOffsetGivenAndSeesOnlyTheBytesAfterIt) {
    const std::string text = "a\xC3\xA9\xE6\x97";
    EXPECT_EQ(Utf8::Next(text, 1).value, 0xE9u);
    const Utf8::Step cut = Utf8::Next(text, 3);
    EXPECT_FALSE(cut.valid);
    EXPECT_EQ(cut.value, 0xE6u);
    EXPECT_FALSE(Utf8::Next(text, 4).valid);
}

// Runs through all 0x110000 code points; ASSERT stops at the first failure instead of printing one
// per code point.
TEST(Utf8, AppendWritesTheShortestFormOfEveryCodePoint) {
    for (char32_t cp = 0; cp <= Utf8::kMaxCodePoint; ++cp) {
        std::string bytes;
        Utf8::Append(bytes, cp);
        const Utf8::Step step = Utf8::Next(bytes, 0);
        if (Utf8::IsSurrogate(cp)) {
            // The three-byte form, which no decoder takes for a character.
            ASSERT_EQ(bytes.size(), 3u);
            ASSERT_FALSE(step.valid);
            continue;
        }
        ASSERT_TRUE(step.valid) << std::hex << static_cast<uint32_t>(cp);
        ASSERT_EQ(step.value, cp);
        ASSERT_EQ(step.length, bytes.size());
        // Shortest form: below 0x80 one byte, below 0x800 two, below 0x10000 three, else four.
        ASSERT_EQ(bytes.size(), cp < 0x80 ? 1u : cp < 0x800 ? 2u : cp < 0x10000 ? 3u : 4u);
    }
}

struct ConvertCase {
    const char* name;
    std::string bytes;
    std::u16string units;
};

// From these cases, a byte that starts no valid character becomes one unit 0xDC00 plus the byte,
// so E9 gives DCE9. A lone encoded surrogate stays itself unless it could be mistaken for such a
// unit or for half of a pair; then its bytes are carried one by one. FromUtf16 must give back the
// exact input.
TEST(Utf8, ConvertersCarryBytesThatAreNoUtf8AsLoneSurrogates) {
    const std::vector<ConvertCase> cases = {
        {"empty", "", u""},
        {"ASCII", "a/b.txt", u"a/b.txt"},
        {"two- and three-byte", "caf\xC3\xA9 \xE6\x97\xA5", u"caf\u00E9 \u65E5"},
        {"above U+FFFF as a pair", "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
        {"largest code point", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
        {"Latin-1 byte", "caf\xE9", {u'c', u'a', u'f', 0xDCE9}},
        {"FF", "\xFF", {0xDCFF}},
        {"overlong", "\xC0\xAF", {0xDCC0, 0xDCAF}},
        {"cut short", "\xE6\x97", {0xDCE6, 0xDC97}},
        {"beyond the largest code point", "\xF4\x90\x80\x80", {0xDCF4, 0xDC90, 0xDC80, 0xDC80}},
        {"an encoded stand-in is bytes", "\xED\xB3\xBF", {0xDCED, 0xDCB3, 0xDCBF}},
        {"lone encoded high surrogate", "\xED\xA0\x80", {0xD800}},
        {"lone encoded low surrogate", "\xED\xB0\x80", {0xDC00}},
        {"encoded pair: the high half is bytes",
         "\xED\xA0\x80\xED\xB0\x80",
         {0xDCED, 0xDCA0, 0xDC80, 0xDC00}},
        {"encoded high surrogates before a raw byte",
         "\xED\xA0\x80\xED\xA0\x81\xFF",
         {0xDCED, 0xDCA0, 0xDC80, 0xDCED, 0xDCA0, 0xDC81, 0xDCFF}},
        {"encoded high surrogates before a character",
         "\xED\xA0\x80\xED\xA0\x81"
         "a",
         {0xD800, 0xD801, u'a'}},
    };
    for (const ConvertCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string units = Utf8::ToUtf16(c.bytes);
        EXPECT_EQ(Hex(units), Hex(c.units));
        EXPECT_EQ(Hex(Utf8::FromUtf16(units)), Hex(c.bytes));
    }
}

// From these cases, a unit from DC80 through DCFF becomes its single low byte; any other lone
// surrogate is written as its three-byte form, so DC3F gives ED B0 BF.
TEST(Utf8, FromUtf16WritesStandInsAsBytesAndOtherLoneSurrogatesInFull) {
    const std::vector<ConvertCase> cases = {
        {"pair", "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
        {"stand-in", "\x80", {0xDC80}},
        {"lone high", "\xED\xA0\x80", {0xD800}},
        {"lone low below the stand-ins", "\xED\xB0\xBF", {0xDC3F}},
        {"lone low above the stand-ins", "\xED\xB4\x80", {0xDD00}},
        {"high then ASCII", "\xED\xAF\xBFx", {0xDBFF, u'x'}},
        {"NUL unit", std::string("a\0b", 3), {u'a', 0, u'b'}},
    };
    for (const ConvertCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Hex(Utf8::FromUtf16(c.units)), Hex(c.bytes));
    }
}

// Every string of up to four bytes drawn from the bytes where the rules
// change comes back byte for byte, and every buffer bound holds.
TEST(Utf8, EveryByteStringSurvivesTheRoundTrip) {
    const unsigned char kBytes[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F,
                                    0xA0, 0xAF, 0xB0, 0xBF, 0xC0, 0xC2, 0xDF,
                                    0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    // 21 bytes, so lengths 1 to 4 give 21 + 441 + 9261 + 194481 = 204204 strings.
    const size_t n = sizeof kBytes;
    std::string bytes;
    std::vector<size_t> digits;
    for (size_t length = 1; length <= 4; ++length) {
        digits.assign(length, 0);
        for (;;) {
            bytes.clear();
            for (size_t d : digits) bytes.push_back(static_cast<char>(kBytes[d]));
            const std::u16string units = Utf8::ToUtf16(bytes);
            // No byte makes more than one unit, so the UTF-16 never has more units than the input
            // has bytes.
            ASSERT_LE(units.size(), bytes.size()) << Hex(bytes);
            const std::string back = Utf8::FromUtf16(units);
            ASSERT_EQ(Hex(back), Hex(bytes)) << "via " << Hex(units);
            // digits works as an odometer in base n, least significant digit first.
            size_t k = 0;
            while (k < length && ++digits[k] == n) digits[k++] = 0;
            // k reaches length only when every digit has wrapped to 0, after the last combination.
            if (k == length) break;
        }
    }
}

TEST(Utf8, ValidUtf8OfEveryCharacterConvertsToItsUtf16) {
    for (char32_t cp = 1; cp <= Utf8::kMaxCodePoint; ++cp) {
        if (Utf8::IsSurrogate(cp)) continue;
        std::string bytes;
        Utf8::Append(bytes, cp);
        const std::u16string units = Utf8::ToUtf16(bytes);
        if (cp < 0x10000) {
            ASSERT_EQ(units, std::u16string(1, static_cast<char16_t>(cp)));
        } else {
            ASSERT_EQ(units.size(), 2u);
            // Rebuilds the code point from the pair; D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600.
            ASSERT_EQ(0x10000 + ((units[0] - 0xD800u) << 10) + (units[1] - 0xDC00u), cp);
        }
        ASSERT_EQ(Utf8::FromUtf16(units), bytes);
    }
}

struct PrefixCase {
    const char* name;
    std::string text;
    size_t validPrefix;
    bool looksValid;
};

// ValidPrefix counts the bytes before the first failure; LooksValid forgives only a sequence cut
// by the end of the text, so "ab\xC3" passes while "ab\xC0" fails, since C0 can start no valid
// sequence.
TEST(Utf8, ValidPrefixAndASampleCutByItsEnd) {
    const std::vector<PrefixCase> cases = {
        {"empty", "", 0, true},
        {"long ASCII", "abcdefghijklmnopqrstuvwxyz", 26, true},
        {"bad byte after ASCII run", "abcdefghij\xFFkl", 10, false},
        {"whole characters", "\xC3\xA9\xF0\x9F\x98\x80", 6, true},
        {"cut two-byte at the end", "ab\xC3", 2, true},
        {"cut four-byte at the end", "ab\xF0\x9F\x98", 2, true},
        {"cut sequence not at the end", "ab\xC3z", 2, false},
        {"stray continuation at the end", "ab\x80", 2, false},
        {"encoded surrogate", "ab\xED\xA0\x80", 2, false},
        {"overlong at the end", "ab\xC0", 2, false},
    };
    for (const PrefixCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8::ValidPrefix(c.text), c.validPrefix);
        EXPECT_EQ(Utf8::LooksValid(c.text), c.looksValid);
    }
}

TEST(Utf8, CutsFallOnCharacterBoundaries) {
    const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80z";  // a, e acute, emoji, z
    // A limit inside a character falls back to its start: 2 lands in the e acute and gives 1, 4 to
    // 6 land in the emoji and give 3, and 9 is past the end and gives the length 8.
    const size_t boundary[] = {0, 1, 1, 3, 3, 3, 3, 7, 8, 8};
    for (size_t limit = 0; limit < std::size(boundary); ++limit)
        EXPECT_EQ(Utf8::BoundaryAtOrBefore(text, limit), boundary[limit]) << limit;
    // Byte lengths of the first 0 to 5 characters; asking for more characters than the four
    // present gives the whole length.
    const size_t characters[] = {0, 1, 3, 7, 8, 8};
    for (size_t count = 0; count < std::size(characters); ++count)
        EXPECT_EQ(Utf8::PrefixOfCharacters(text, count), characters[count]) << count;
}

}  // namespace
