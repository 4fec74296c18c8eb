// Long words cut to the maximum word length the same way on both sides of
// the index: whole characters only, CJK left to the n-grams.
#include "engine/LongWordCutter.h"

#include <gtest/gtest.h>
#include <xapian.h>

#include <string>

namespace {

struct CutCase {
    const char* name;
    std::string text;
    std::size_t maxBytes;
    std::string cut;
};

void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.name;
}

class LongWordCutterTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(LongWordCutterTest, CutsEachLongWordToItsBeginning) {
    auto cut = LongWordCutter::Cut<Xapian::Utf8Iterator, Xapian::Unicode::is_wordchar,
                                   Xapian::Unicode::tolower>;
    EXPECT_EQ(cut(GetParam().text, GetParam().maxBytes), GetParam().cut);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LongWordCutterTest,
    ::testing::Values(CutCase{"ShortWordsStay", "short words, stay.", 8, "short words, stay."},
                      CutCase{"EachLongWordIsCut", "extraordinary-longwinded x_identifier_name", 5,
                              "extra-longw x_ide"},
                      CutCase{"ExactlyTheLimitStays", "abcdef abcdefg", 6, "abcdef abcdef"},
                      CutCase{"NoLimitNoCut", "incomprehensibilities", 0, "incomprehensibilities"},
                      // "é" is two bytes: a cut never splits it.
                      CutCase{"WholeCharactersOnly", "caf\xC3\xA9s caf\xC3\xA9", 4, "caf caf"},
                      // The Kelvin sign, three bytes, lower-cases to "k": the length is
                      // measured as the term generator measures it, after lower-casing.
                      CutCase{"LowerCasedLength", "\xE2\x84\xAA\xE2\x84\xAA\xE2\x84\xAA", 2,
                              "\xE2\x84\xAA\xE2\x84\xAA"},
                      // Ideographs are split into n-grams, never one long word; the Latin
                      // word between them is cut.
                      CutCase{"CjkIsLeftWhole",
                              "\xE5\x9B\xBD\xE7\xAB\x8B\xE5\x9B\xBD\xE4\xBC\x9A\xE5\x9B\xB3"
                              "abcdefgh\xE6\x9B\xB8",
                              4,
                              "\xE5\x9B\xBD\xE7\xAB\x8B\xE5\x9B\xBD\xE4\xBC\x9A\xE5\x9B\xB3"
                              "abcd\xE6\x9B\xB8"},
                      CutCase{"LinesAndTabsStay", "one\ttwothree\nfour", 3, "one\ttwo\nfou"}),
    [](const ::testing::TestParamInfo<CutCase>& info) { return info.param.name; });

TEST(LongWordScanTest, OnlyTextThatMayHoldALongWordNeedsTheCarefulPass) {
    EXPECT_FALSE(LongWordCutter::MayHoldLongWord("abc def, ghi", 3));
    EXPECT_TRUE(LongWordCutter::MayHoldLongWord("abc defg", 3));
    // Any byte of a multi-byte character may belong to a word.
    EXPECT_TRUE(LongWordCutter::MayHoldLongWord("\xC3\xA9\xC3\xA9", 3));
}

}  // namespace
