/*
 * Checks the one-line text form of an entry to index: the name followed by an optional marker,
 * either <+> for a folder taken with its subfolders or <n> for a depth. One parameterised suite
 * writes each entry, reads the text back and writes it again, expecting the same name, depth and
 * text. A second suite reads hand-written texts, including broken markers, out-of-range numbers
 * and an empty string, to pin how the name is split from the marker. Two plain tests cover an
 * entry whose flag is not written and a null text.
 */
#include "app/WhatToIndexEntry.h"

#include <gtest/gtest.h>

#include <ostream>

#include <climits>
#include <string>

namespace {

// Holds one entry in both of its forms: the fields to set and the text DisplayForm must give for
// them. The label names the case.
struct FormCase {
    const char* label;
    const char* name;
    int32_t depth;
    int32_t includeSubfolders;
    const char* display;
};

// Cases print as their label in test names and failures.
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.label; }

class DisplayFormTest : public ::testing::TestWithParam<FormCase> {};

// Only the name and depth are compared after reading back. Writing the read-back entry again must
// reproduce the text exactly.
TEST_P(DisplayFormTest, WritesTheFormAndReadsItBack) {
    const FormCase& c = GetParam();
    WhatToIndexEntry entry;
    entry.name = c.name;
    entry.depth = c.depth;
    entry.includeSubfolders = c.includeSubfolders;
    EXPECT_EQ(entry.DisplayForm().str(), c.display);

    WhatToIndexEntry back = WhatToIndexEntry::FromDisplayForm(c.display);
    EXPECT_EQ(back.name.str(), c.name);
    EXPECT_EQ(back.depth, c.depth);
    EXPECT_EQ(back.DisplayForm().str(), c.display);
}

// A web address gets a depth marker even at depth 0, and an upper-case scheme counts as one too. A
// path gets <n> only for a nonzero depth, which keeps its sign up to INT32_MAX, and gets <+> only
// when the flag is set.
INSTANTIATE_TEST_SUITE_P(
    Entries, DisplayFormTest,
    ::testing::Values(
        FormCase{"FolderWithSubfolders", "C:\\Data", 0, 1, "C:\\Data<+>"},
        FormCase{"FolderAlone", "/srv/data", 0, 0, "/srv/data"},
        FormCase{"File", "C:\\Data\\report.doc", 0, 0, "C:\\Data\\report.doc"},
        FormCase{"UncFolder", "\\\\server\\share\\docs", 0, 1, "\\\\server\\share\\docs<+>"},
        FormCase{"WebSiteWithDepth", "http://example.com/", 2, 0, "http://example.com/<2>"},
        FormCase{"WebSiteDepthZero", "http://example.com/", 0, 0, "http://example.com/<0>"},
        FormCase{"WebSiteUpperCaseScheme", "HTTPS://example.com", 0, 0, "HTTPS://example.com<0>"},
        FormCase{"DepthOnAPath", "/srv/data", 3, 0, "/srv/data<3>"},
        FormCase{"NegativeDepth", "/srv/data", -7, 0, "/srv/data<-7>"},
        FormCase{"LargestDepth", "/srv/data", INT32_MAX, 0, "/srv/data<2147483647>"},
        FormCase{"NonAsciiName", "/srv/caf\xC3\xA9", 0, 1, "/srv/caf\xC3\xA9<+>"}),
    [](const ::testing::TestParamInfo<FormCase>& info) { return std::string(info.param.label); });

// When the flag is set together with a depth, or on a web address, only the depth marker is
// written. A web address at depth 0 therefore shows <0>.
TEST(DisplayForm, TheFlagIsIgnoredForWebAddressesAndWithADepth) {
    WhatToIndexEntry web;
    web.name = "http://example.com/";
    web.includeSubfolders = 1;
    EXPECT_EQ(web.DisplayForm().str(), "http://example.com/<0>");
    WhatToIndexEntry deep;
    deep.name = "/srv";
    deep.depth = 1;
    deep.includeSubfolders = 1;
    EXPECT_EQ(deep.DisplayForm().str(), "/srv<1>");
}

// Holds a text to read and the name, depth and flag expected from it.
struct ReadCase {
    const char* label;
    const char* text;
    const char* name;
    int32_t depth;
    int32_t includeSubfolders;
};

// Cases print as their label in test names and failures.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.label; }

class ReadDisplayFormTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadDisplayFormTest, SplitsNameAndMarker) {
    const ReadCase& c = GetParam();
    WhatToIndexEntry entry = WhatToIndexEntry::FromDisplayForm(c.text);
    EXPECT_EQ(entry.name.str(), c.name);
    EXPECT_EQ(entry.depth, c.depth);
    EXPECT_EQ(entry.includeSubfolders, c.includeSubfolders);
}

// A marker counts only at the first '<' after a non-empty name; everything from that '<' on is cut
// from the name. Digits are read up to the first non-digit and need no closing '>'. Values past
// the int32 range stop at its limits, and a marker without digits gives depth 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadDisplayFormTest,
    ::testing::Values(ReadCase{"Plain", "/data/file.txt", "/data/file.txt", 0, 0},
                      ReadCase{"Subfolders", "/data<+>", "/data", 0, 1},
                      ReadCase{"LeadingMarkerIsName", "<+>/data", "<+>/data", 0, 0},
                      ReadCase{"LeadingDepthIsName", "<3>", "<3>", 0, 0},
                      ReadCase{"EmptyMarker", "/data<>", "/data", 0, 0},
                      ReadCase{"NoDigits", "/data<x>", "/data", 0, 0},
                      ReadCase{"FirstMarkerCounts", "/a<b/c<+>", "/a", 0, 0},
                      ReadCase{"DigitsThenText", "/data<12abc", "/data", 12, 0},
                      ReadCase{"Negative", "/data<-4>", "/data", -4, 0},
                      ReadCase{"TooLargeStopsAtLimit", "/d<99999999999>", "/d", INT32_MAX, 0},
                      ReadCase{"TooSmallStopsAtLimit", "/d<-99999999999>", "/d", INT32_MIN, 0},
                      ReadCase{"Empty", "", "", 0, 0}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.label); });

// A null pointer reads like the empty string: an empty name, depth 0 and no flag.
TEST(ReadDisplayForm, NullReadsAsEmpty) {
    WhatToIndexEntry entry = WhatToIndexEntry::FromDisplayForm(nullptr);
    EXPECT_TRUE(entry.name.IsEmpty());
    EXPECT_EQ(entry.depth, 0);
    EXPECT_EQ(entry.includeSubfolders, 0);
}

}  // namespace
