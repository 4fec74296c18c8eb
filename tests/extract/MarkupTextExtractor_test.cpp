/*
 * Checks that MarkupTextExtractor gives the same title and body text for HTML, XML and Office
 * markup however the input is split. Extract builds a fresh extractor per run, names the title
 * element before any Feed for Office cases, feeds the pieces and calls Finish, after which the
 * CaptureSink holds what was sent. A last test turns body text off, so a metadata part yields only
 * its title.
 */
#include "extract/MarkupTextExtractor.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/TestDocuments.h"

namespace {

using Mode = MarkupTextExtractor::Mode;

struct MarkupCase {
    const char* name;
    Mode mode;
    std::string input;
    std::string title;
    std::string text;
};

// Test names and failure messages show the case's name, not its bytes.
void PrintTo(const MarkupCase& c, std::ostream* os) {
    *os << c.name;
}

// substr clamps the last piece, so an 11-byte input in pieces of 3 is fed as 3, 3, 3 and 2 bytes,
// and an empty input gets only Finish.
CaptureSink Extract(const MarkupCase& c, std::size_t pieceBytes) {
    CaptureSink sink;
    MarkupTextExtractor extractor(c.mode, sink);
    // HTML cases set no title element yet still expect a title, taken from their <title>.
    if (c.mode == Mode::Office) extractor.SetTitleElement("dc:title");
    for (std::size_t i = 0; i < c.input.size(); i += pieceBytes)
        extractor.Feed(std::string_view(c.input).substr(i, pieceBytes));
    extractor.Finish();
    return sink;
}

class MarkupTextExtractorTest : public ::testing::TestWithParam<MarkupCase> {};

// Every case is also fed one byte at a time: a tag, entity, comment or
// script end cut between pieces must come out the same.
TEST_P(MarkupTextExtractorTest, GivesTitleAndTextWhateverThePieces) {
    const MarkupCase& c = GetParam();
    // A piece of size()+1 feeds everything at once, 1 cuts at every byte, and 3 cuts at shifting
    // offsets.
    for (std::size_t piece : {c.input.size() + 1, std::size_t{1}, std::size_t{3}}) {
        CaptureSink sink = Extract(c, piece);
        EXPECT_EQ(sink.title, c.title) << "pieces of " << piece;
        EXPECT_EQ(sink.text, c.text) << "pieces of " << piece;
    }
}

// The expected texts show the rules: runs of blanks in a title collapse to one, style and script
// content vanish, block ends become line ends, and unknown or unterminated entities stay as
// written.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkupTextExtractorTest,
    ::testing::Values(
        MarkupCase{"HtmlPage", Mode::Html,
                   "<!DOCTYPE html><html><head><title>The  Caf&eacute; &amp; Bar</title>"
                   "<style>p { color: red; }</style><script>if (a < b) alert('x');</script>"
                   "</head><body><h1>Menu</h1><p>Fresh <b>bre</b>ad &lt;daily&gt;"
                   "<!-- not -- shown --></p><p>caf&#233;&nbsp;au&#x20AC;lait</p></body></html>",
                   "The Café & Bar", "Menu\nFresh bread <daily>\ncafé au€lait"},
        MarkupCase{"HtmlOddities", Mode::Html,
                   "<p>a < b && c</p><p title=\"x>y\">q&unknown;r &amp</p>"
                   "<SCRIPT type=x>document.write('</p>')</SCRIPT >tail",
                   "", "a < b && c\nq&unknown;r &amp\ntail"},
        MarkupCase{"XmlElementsSeparateWords", Mode::Xml,
                   "<?xml version=\"1.0\"?><!DOCTYPE r><r><a>one</a><b>two<![CDATA[<raw> ]]]>"
                   "</b><c x='1'/>three&apos;s</r>",
                   "", "one two<raw> ] three's"},
        MarkupCase{"OfficeRunsJoinParagraphsBreak", Mode::Office,
                   "<w:body><w:p><w:r><w:t>Hel</w:t></w:r><w:r><w:t>lo</w:t></w:r><w:tab/>"
                   "<w:r><w:instrText>PAGE</w:instrText><w:t>world</w:t></w:r></w:p>"
                   "<w:p><w:r><w:t>next</w:t></w:r></w:p></w:body>",
                   "", "Hello world\nnext"},
        MarkupCase{"OfficeMetadataTitle", Mode::Office,
                   "<cp:coreProperties><dc:title>Annual  report</dc:title></cp:coreProperties>",
                   "Annual report", ""}),
    [](const ::testing::TestParamInfo<MarkupCase>& info) { return info.param.name; });

// With body text off, dc:creator's text is dropped and only dc:title's text reaches the sink.
TEST(MarkupTextExtractorTest, MetadataPartGivesOnlyTheTitle) {
    CaptureSink sink;
    MarkupTextExtractor extractor(Mode::Office, sink);
    extractor.SetTitleElement("dc:title");
    extractor.SetBodyText(false);
    extractor.Feed("<m><dc:creator>someone</dc:creator><dc:title>Plan</dc:title></m>");
    extractor.Finish();
    EXPECT_EQ(sink.title, "Plan");
    EXPECT_EQ(sink.text, "");
}

}  // namespace
