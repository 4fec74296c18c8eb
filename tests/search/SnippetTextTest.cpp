#include <gtest/gtest.h>

#include <ostream>

#include "search/SnippetText.h"

namespace {

struct SnippetCase {
    const char* escaped;
    const char* plain;
};

// Test names and failure messages show the case, not its bytes.
void PrintTo(const SnippetCase& c, std::ostream* os) {
    *os << c.escaped;
}

class SnippetTextTest : public ::testing::TestWithParam<SnippetCase> {};

TEST_P(SnippetTextTest, TurnsXapianMarkupIntoPlainText) {
    EXPECT_EQ(SnippetText::ToPlain(GetParam().escaped, "[", "]", "..."), GetParam().plain);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SnippetTextTest,
    ::testing::Values(SnippetCase{"a <b>word</b> here", "a [word] here"},
                      SnippetCase{"<o>middle of <b>it</b><o>", "...middle of [it]..."},
                      SnippetCase{"Tom &amp; Jerry &lt;script&gt; &quot;q&quot; it&apos;s",
                                  "Tom & Jerry <script> \"q\" it's"},
                      // Document text that looks like a marker arrives escaped and stays text.
                      SnippetCase{"&lt;b&gt;not a mark&lt;/b&gt; &amp;lt;",
                                  "<b>not a mark</b> &lt;"},
                      SnippetCase{"&#233;t&#xE9; &#x1F600;", "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80"},
                      // A lone ampersand or an unknown reference stands for itself.
                      SnippetCase{"R&D &bogus; &#xZZ; & end&", "R&D &bogus; &#xZZ; & end&"},
                      SnippetCase{"", ""}));

TEST(SnippetTextMarkers, UsesTheCallersMarkersVerbatim) {
    EXPECT_EQ(SnippetText::ToPlain("<o>x <b>hit</b> y<o>", "\x1b[1m", "\x1b[0m", ""),
              "x \x1b[1mhit\x1b[0m y");
    EXPECT_EQ(SnippetText::ToPlain("<b>a&amp;b</b>", "", "", "~"), "a&b");
}

}  // namespace
