// Office archives read through the zip extractor: what a small archive may
// unpack to is bounded, so a compression bomb is skipped rather than read.
#include "extract/ZipOfficeExtractor.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/TempDir.h"
#include "tests/support/TestDocuments.h"

namespace {

// Counts what it is given instead of keeping it.
class CountingSink : public TextSink {
  public:
    // Type and Title are empty overrides, so only the body text passed to Text is measured.
    void Type(std::string_view) override {}
    void Title(std::string_view) override {}
    // Adds each piece's byte count instead of storing it, so the bound test can check how much
    // text came out without holding up to kMinUnpackBytes of it in memory.
    void Text(std::string_view utf8) override { textBytes += utf8.size(); }
    // Never asks the extractor to stop, so any early end in the bound test comes from the
    // extractor's own limit, not from the sink.
    bool Stopped() const override { return false; }

    // Starts at zero and only grows; the bound test compares it with kMinUnpackBytes after Extract
    // returns.
    uint64_t textBytes = 0;
};

}  // namespace

// Builds a docx whose body markup exceeds kMinUnpackBytes by more than 1 MiB, and expects Extract
// to name the format, refuse the document with a fixed reason and hand the sink no more text than
// the bound.
TEST(ZipOfficeExtractorTest, ADocumentThatUnpacksBeyondItsBoundIsSkippedUnread) {
    TempDir dir;
    // Paragraph markup with a single run, repeated below to make the body large.
    const std::string paragraph = "<w:p><w:r><w:t>lorem ipsum dolor</w:t></w:r></w:p>";
    std::string body;
    while (body.size() <= ZipOfficeExtractor::kMinUnpackBytes + 1024 * 1024) body += paragraph;
    const std::string path = dir.file("bomb.docx");
    // ASSERT ends the test if the archive cannot be written, rather than extracting a file that is
    // not there.
    ASSERT_TRUE(MakeDocx(path, body, "Bomb"));
    // Frees the large body before extraction; clear alone keeps the capacity, and shrink_to_fit
    // asks for it to be returned.
    body.clear();
    body.shrink_to_fit();

    ZipOfficeExtractor extractor;
    // A CountingSink rather than a CaptureSink, so text beyond kMinUnpackBytes, if it came, would
    // only be counted.
    CountingSink sink;
    // Left uninitialized: the expectation below holds only if Extract sets the format even when it
    // refuses the document.
    ZipOfficeExtractor::Format format;
    ExtractResult result = extractor.Extract(path, sink, format);
    // The archive is recognised as Office Open XML even though its content is refused.
    EXPECT_EQ(format, ZipOfficeExtractor::Format::OfficeOpenXml);
    // A refusal is reported through ok and reason, not by throwing; the reason must match exactly,
    // including the bound's decimal value.
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason, "office document unpacks to more than " +
                                 std::to_string(ZipOfficeExtractor::kMinUnpackBytes) +
                                 " bytes: not read");
    // Less or equal, not zero: the check tolerates text sent before the refusal as long as it
    // stays within the bound.
    EXPECT_LE(sink.textBytes, ZipOfficeExtractor::kMinUnpackBytes);
}

// The counterpart of the bound test: a one-run docx is read whole, the third argument given to
// MakeDocx comes back as the title, and the text has no trailing line end.
TEST(ZipOfficeExtractorTest, AnOrdinaryDocumentIsReadWhole) {
    TempDir dir;
    const std::string path = dir.file("letter.docx");
    // One paragraph with one run; ASSERT stops the test if the archive cannot be made.
    ASSERT_TRUE(MakeDocx(path, "<w:p><w:r><w:t>alpha bravo</w:t></w:r></w:p>", "Letter"));
    ZipOfficeExtractor extractor;
    CaptureSink sink;
    ZipOfficeExtractor::Format format;
    ExtractResult result = extractor.Extract(path, sink, format);
    // Printing reason makes a failed extraction say why.
    EXPECT_TRUE(result.ok) << result.reason;
    // The title is kept apart from the body text: "Letter" does not appear in text.
    EXPECT_EQ(sink.title, "Letter");
    // Exactly the run's text, with no line end added before or after a single paragraph.
    EXPECT_EQ(sink.text, "alpha bravo");
}

namespace {

// An empty content-types part: every case expecting OfficeOpenXml includes it, and every case
// expecting OpenDocument has a mimetype entry instead.
const char* const kContentTypes =
    "<?xml version=\"1.0\"?><Types "
    "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"></Types>";

// Wraps body in a w:-prefixed root that declares the WordprocessingML namespace; WordPart("ftr",
// B) gives an XML declaration, <w:ftr xmlns:w="...">, then B and </w:ftr>.
std::string WordPart(const std::string& root, const std::string& body) {
    return "<?xml version=\"1.0\"?><w:" + root +
           " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" + body +
           "</w:" + root + ">";
}

// Entries are name and content pairs given to MakeZip; in several cases their listed order differs
// from the expected text's order, for example sheet2 is listed before sheet1 yet "first cell"
// comes before "richtext".
struct PartsCase {
    const char* name;
    // An entry path inside the archive, then its content; paths with folders such as
    // ppt/slides/slide1.xml and with spaces such as Object 2/content.xml both occur.
    std::vector<std::pair<std::string, std::string>> entries;
    // The format Extract must report through its out-parameter.
    ZipOfficeExtractor::Format format;
    // Runs inside one paragraph or comment join with nothing between them, as "Confid" and
    // "ential" give "Confidential" and "first" and "note" give "firstnote".
    std::string text;  // every part's text, parts set apart by a line end
};

// Names the case instead of printing its entries, which hold whole XML parts.
void PrintTo(const PartsCase& c, std::ostream* os) {
    *os << c.name;
}

// Each row of the instantiation below becomes one test, named after PartsCase::name by the
// generator passed to INSTANTIATE_TEST_SUITE_P.
class OfficePartsTest : public ::testing::TestWithParam<PartsCase> {};

}  // namespace

// The archive is named document.zip, so nothing in the name tells Office Open XML from
// OpenDocument: the expected format must come from the entries.
TEST_P(OfficePartsTest, EveryPartAUserSeesIsRead) {
    TempDir dir;
    const std::string path = dir.file("document.zip");
    // Stops the case if the archive cannot be built, since the expectations below would then only
    // report a missing file.
    ASSERT_TRUE(MakeZip(path, GetParam().entries));
    ZipOfficeExtractor extractor;
    CaptureSink sink;
    // CaptureSink keeps the text, so the whole joined text can be compared.
    ZipOfficeExtractor::Format format;
    ExtractResult result = extractor.Extract(path, sink, format);
    // Every case must succeed; a refused archive shows its reason.
    EXPECT_TRUE(result.ok) << result.reason;
    // Detection is checked apart from the text, so a wrong format is reported even if the text
    // happens to match.
    EXPECT_EQ(format, GetParam().format);
    // Compares the whole joined text, so a case fails if a part is read twice, skipped or out of
    // order, or if a separator is stray.
    EXPECT_EQ(sink.text, GetParam().text);
}

// The expected texts show what counts as content: inline and shared strings, sheet names, comment
// authors and texts, chart titles and labels, diagram text, headers, footers, notes, and the
// subject, description and keywords properties, in that order even though the part lists keywords
// before description. Left out are defined names, formulas and cached values, number-format
// literals, a text document's table names, page names, and the title and creator properties. Parts
// come in an order of their own, not the listed one: sheet1 before sheet2, and Object 2 before
// Object 10 though "Object 10" sorts first as a string.
INSTANTIATE_TEST_SUITE_P(
    Cases, OfficePartsTest,
    ::testing::Values(
        // Cells with their text inline and no shared strings at all; the
        // numbers and formulas of the other cells are not text.
        PartsCase{"WorkbookWithInlineStrings",
                  {{"[Content_Types].xml", kContentTypes},
                   {"xl/workbook.xml",
                    "<workbook xmlns:r=\"r\"><sheets><sheet name=\"Budget &amp; Plan\" "
                    "sheetId=\"1\" r:id=\"rId1\"/><x:sheet sheetId='2' name='Q2'/></sheets>"
                    "<definedNames><definedName name=\"hidden\">x</definedName></definedNames>"
                    "</workbook>"},
                   {"xl/worksheets/sheet2.xml",
                    "<worksheet><sheetData><row><c t=\"inlineStr\"><is><r><t>rich</t></r><r>"
                    "<t>text</t></r></is></c></row></sheetData></worksheet>"},
                   {"xl/worksheets/sheet1.xml",
                    "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>first cell</t></is>"
                    "</c><c><f>SUM(A1)</f><v>42</v></c><c t=\"inlineStr\"><is><t>second</t>"
                    "</is></c></row></sheetData></worksheet>"}},
                  ZipOfficeExtractor::Format::OfficeOpenXml,
                  "Budget & Plan\nQ2\nfirst cell\nsecond\nrichtext"},
        PartsCase{"WorkbookWithSharedStrings",
                  {{"[Content_Types].xml", kContentTypes},
                   {"xl/sharedStrings.xml", "<sst><si><t>shared one</t></si></sst>"},
                   {"xl/worksheets/sheet1.xml",
                    "<worksheet><sheetData><row><c t=\"s\"><v>0</v></c></row></sheetData>"
                    "</worksheet>"}},
                  ZipOfficeExtractor::Format::OfficeOpenXml,
                  "shared one\n"},
        PartsCase{"WordHeadersFootersNotesAndComments",
                  {{"[Content_Types].xml", kContentTypes},
                   {"word/footer1.xml", WordPart("ftr",
                                                 "<w:p><w:r><w:t>page foot</w:t></w:r>"
                                                 "</w:p>")},
                   {"word/document.xml",
                    WordPart("document", "<w:body><w:p><w:r><w:t>body</w:t></w:r></w:p></w:body>")},
                   {"word/header2.xml", WordPart("hdr",
                                                 "<w:p><w:r><w:t>Confid</w:t></w:r><w:r>"
                                                 "<w:t>ential</w:t></w:r></w:p>")},
                   {"word/comments.xml", WordPart("comments",
                                                  "<w:comment><w:p><w:r><w:t>check "
                                                  "this</w:t></w:r></w:p></w:comment>")},
                   {"word/endnotes.xml", WordPart("endnotes",
                                                  "<w:endnote><w:p><w:r><w:t>endnote"
                                                  "</w:t></w:r></w:p></w:endnote>")}},
                  ZipOfficeExtractor::Format::OfficeOpenXml,
                  "body\npage foot\nConfidential\ncheck this\nendnote"},
        PartsCase{"SlidesAndTheirNotes",
                  {{"[Content_Types].xml", kContentTypes},
                   {"ppt/notesSlides/notesSlide1.xml",
                    "<p:notes xmlns:a=\"a\" xmlns:p=\"p\"><a:p><a:r><a:t>speaker note</a:t></a:r>"
                    "</a:p></p:notes>"},
                   {"ppt/slides/slide1.xml",
                    "<p:sld xmlns:a=\"a\" xmlns:p=\"p\"><a:p><a:r><a:t>slide text</a:t></a:r>"
                    "</a:p></p:sld>"}},
                  ZipOfficeExtractor::Format::OfficeOpenXml,
                  "slide text\nspeaker note"},
        // styles.xml holds the master pages' headers and footers, and the
        // number formats whose literal text is no content.
        PartsCase{"OpenDocumentHeadersAndFooters",
                  {{"mimetype", "application/vnd.oasis.opendocument.text"},
                   {"content.xml",
                    "<office:document-content xmlns:office=\"o\" xmlns:text=\"t\"><office:body>"
                    "<office:text><text:p>content</text:p></office:text></office:body>"
                    "</office:document-content>"},
                   {"styles.xml",
                    "<office:document-styles xmlns:office=\"o\" xmlns:style=\"s\" "
                    "xmlns:text=\"t\" xmlns:number=\"n\"><office:styles><number:number-style>"
                    "<number:text>EUR</number:text></number:number-style></office:styles>"
                    "<office:master-styles><style:master-page><style:header><text:p>odf "
                    "header</text:p></style:header><style:footer><text:p>odf footer</text:p>"
                    "</style:footer></style:master-page></office:master-styles>"
                    "</office:document-styles>"}},
                  ZipOfficeExtractor::Format::OpenDocument,
                  "content\nodf header\nodf footer"},
        PartsCase{"WorkbookComments",
                  {{"[Content_Types].xml", kContentTypes},
                   {"xl/sharedStrings.xml", "<sst><si><t>cell</t></si></sst>"},
                   {"xl/comments1.xml",
                    "<comments><authors><author>Ada</author></authors><commentList>"
                    "<comment ref=\"A1\"><text><r><t>first</t></r><r><t>note</t></r></text>"
                    "</comment><comment ref=\"B2\"><text><t>second</t></text></comment>"
                    "</commentList></comments>"},
                   {"xl/threadedComments/threadedComment1.xml",
                    "<ThreadedComments><threadedComment ref=\"A1\"><text>thread one</text>"
                    "</threadedComment><threadedComment ref=\"A1\"><text>reply</text>"
                    "</threadedComment></ThreadedComments>"}},
                  ZipOfficeExtractor::Format::OfficeOpenXml,
                  "cell\nAda\nfirstnote\nsecond\nthread one\nreply"},
        PartsCase{"SlideCommentsOldAndModern",
                  {{"[Content_Types].xml", kContentTypes},
                   {"ppt/slides/slide1.xml",
                    "<p:sld xmlns:a=\"a\" xmlns:p=\"p\"><a:p><a:r><a:t>slide</a:t></a:r>"
                    "</a:p></p:sld>"},
                   {"ppt/comments/modernComment_1_2.xml",
                    "<p188:cmLst xmlns:a=\"a\" xmlns:p188=\"q\"><p188:cm><p188:txBody><a:p>"
                    "<a:r><a:t>modern remark</a:t></a:r></a:p></p188:txBody></p188:cm>"
                    "</p188:cmLst>"},
                   {"ppt/comments/comment1.xml",
                    "<p:cmLst xmlns:p=\"p\"><p:cm authorId=\"0\"><p:pos x=\"1\" y=\"2\"/>"
                    "<p:text>old remark</p:text></p:cm><p:cm><p:text>another</p:text></p:cm>"
                    "</p:cmLst>"}},
                  ZipOfficeExtractor::Format::OfficeOpenXml,
                  "slide\nold remark\nanother\nmodern remark"},
        PartsCase{"ChartsAndDiagrams",
                  {{"[Content_Types].xml", kContentTypes},
                   {"word/document.xml",
                    WordPart("document", "<w:body><w:p><w:r><w:t>body</w:t></w:r></w:p></w:body>")},
                   {"word/charts/chart1.xml",
                    "<c:chartSpace xmlns:c=\"c\" xmlns:a=\"a\"><c:title><c:tx><c:rich><a:p>"
                    "<a:r><a:t>Sales by region</a:t></a:r></a:p></c:rich></c:tx></c:title>"
                    "<c:cat><c:strRef><c:strCache><c:pt idx=\"0\"><c:v>North</c:v></c:pt>"
                    "<c:pt idx=\"1\"><c:v>South</c:v></c:pt></c:strCache></c:strRef></c:cat>"
                    "</c:chartSpace>"},
                   {"word/diagrams/data1.xml",
                    "<dgm:dataModel xmlns:dgm=\"d\" xmlns:a=\"a\"><dgm:ptLst><dgm:pt>"
                    "<dgm:t><a:p><a:r><a:t>smart step</a:t></a:r></a:p></dgm:t></dgm:pt>"
                    "</dgm:ptLst></dgm:dataModel>"}},
                  ZipOfficeExtractor::Format::OfficeOpenXml,
                  "body\nSales by region\nNorth\nSouth\nsmart step"},
        // A spreadsheet's sheet names are attributes; a ">" inside another
        // attribute's quotes does not end the tag.
        PartsCase{"OpenDocumentSheetNames",
                  {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                   {"content.xml",
                    "<office:document-content xmlns:office=\"o\" xmlns:table=\"t\" "
                    "xmlns:text=\"x\"><office:body><office:spreadsheet><table:table "
                    "table:style-name=\"a>b\" table:name=\"Q1 &amp; Q2&#x21;\"><table:table-row>"
                    "<table:table-cell><text:p>cell</text:p></table:table-cell></table:table-row>"
                    "</table:table><table:table table:name='Summary'/></office:spreadsheet>"
                    "</office:body></office:document-content>"}},
                  ZipOfficeExtractor::Format::OpenDocument,
                  "Q1 & Q2!\ncell\nSummary"},
        // A text document's table names are made up by the program; its
        // notes and annotations are read.
        PartsCase{"OpenDocumentTextTablesNotesAndAnnotations",
                  {{"mimetype", "application/vnd.oasis.opendocument.text"},
                   {"content.xml",
                    "<office:document-content xmlns:office=\"o\" xmlns:table=\"t\" "
                    "xmlns:text=\"x\"><office:body><office:text><text:p>see<text:note>"
                    "<text:note-body><text:p>footnote</text:p></text:note-body></text:note>"
                    "</text:p><office:annotation><text:p>margin remark</text:p>"
                    "</office:annotation><table:table table:name=\"Table1\"><table:table-row>"
                    "<table:table-cell><text:p>in table</text:p></table:table-cell>"
                    "</table:table-row></table:table></office:text></office:body>"
                    "</office:document-content>"}},
                  ZipOfficeExtractor::Format::OpenDocument,
                  "see\nfootnote\nmargin remark\nin table"},
        // The properties a user fills in: subject, description, keywords.
        PartsCase{"WordProperties",
                  {{"[Content_Types].xml", kContentTypes},
                   {"word/document.xml",
                    WordPart("document", "<w:body><w:p><w:r><w:t>body</w:t></w:r></w:p></w:body>")},
                   {"docProps/core.xml",
                    "<cp:coreProperties xmlns:cp=\"c\" xmlns:dc=\"d\"><dc:title>Title</dc:title>"
                    "<dc:subject>the subject</dc:subject><dc:creator>someone</dc:creator>"
                    "<cp:keywords>alpha, beta</cp:keywords><dc:description>what it is"
                    "</dc:description></cp:coreProperties>"}},
                  ZipOfficeExtractor::Format::OfficeOpenXml,
                  "body\nthe subject\nwhat it is\nalpha, beta"},
        PartsCase{"OpenDocumentProperties",
                  {{"mimetype", "application/vnd.oasis.opendocument.text"},
                   {"content.xml",
                    "<office:document-content xmlns:office=\"o\" xmlns:text=\"x\">"
                    "<office:body><office:text><text:p>main</text:p></office:text></office:body>"
                    "</office:document-content>"},
                   {"meta.xml",
                    "<office:document-meta xmlns:office=\"o\" xmlns:dc=\"d\" xmlns:meta=\"m\">"
                    "<office:meta><dc:title>Title</dc:title><meta:generator>app</meta:generator>"
                    "<dc:subject>odf subject</dc:subject><meta:keyword>gamma</meta:keyword>"
                    "<meta:keyword>delta</meta:keyword></office:meta></office:document-meta>"}},
                  ZipOfficeExtractor::Format::OpenDocument,
                  "main\nodf subject\ngamma\ndelta"},
        // A chart embedded in a text document: its title and labels.
        PartsCase{"OpenDocumentEmbeddedObjects",
                  {{"mimetype", "application/vnd.oasis.opendocument.text"},
                   {"content.xml",
                    "<office:document-content xmlns:office=\"o\" xmlns:text=\"x\">"
                    "<office:body><office:text><text:p>main</text:p></office:text></office:body>"
                    "</office:document-content>"},
                   {"Object 10/content.xml",
                    "<office:document-content xmlns:office=\"o\" xmlns:text=\"x\">"
                    "<office:body><office:chart><text:p>tenth chart</text:p></office:chart>"
                    "</office:body></office:document-content>"},
                   {"Object 2/content.xml",
                    "<office:document-content xmlns:office=\"o\" xmlns:chart=\"c\" "
                    "xmlns:text=\"x\"><office:body><office:chart><chart:title><text:p>Rainfall"
                    "</text:p></chart:title></office:chart></office:body>"
                    "</office:document-content>"},
                   {"Object 2/styles.xml", "<office:document-styles/>"}},
                  ZipOfficeExtractor::Format::OpenDocument,
                  "main\nRainfall\ntenth chart"},
        PartsCase{"OpenDocumentPresentationNotes",
                  {{"mimetype", "application/vnd.oasis.opendocument.presentation"},
                   {"content.xml",
                    "<office:document-content xmlns:office=\"o\" xmlns:draw=\"d\" "
                    "xmlns:presentation=\"p\" xmlns:text=\"x\"><office:body>"
                    "<office:presentation><draw:page draw:name=\"page1\"><draw:frame>"
                    "<draw:text-box><text:p>slide words</text:p></draw:text-box></draw:frame>"
                    "<presentation:notes><draw:frame><draw:text-box><text:p>presenter notes"
                    "</text:p></draw:text-box></draw:frame></presentation:notes></draw:page>"
                    "</office:presentation></office:body></office:document-content>"}},
                  ZipOfficeExtractor::Format::OpenDocument,
                  "slide words\npresenter notes"}),
    [](const ::testing::TestParamInfo<PartsCase>& info) { return info.param.name; });
