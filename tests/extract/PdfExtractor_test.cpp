// PDF text as a reader follows it: columns one after the other, words
// broken at a line end joined again.
#include "extract/PdfExtractor.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/TempDir.h"
#include "tests/support/TestDocuments.h"

namespace {

TEST(PdfExtractorTest, WordsHyphenatedAtALineEndAreJoinedAndTheirHalvesKept) {
    struct Case {
        const char* text;
        const char* joined;
    };
    const Case cases[] = {
        {"Diplom-\narbeitsteile sind", "Diplomarbeitsteile sind\nDiplom arbeitsteile\n"},
        {"die Stra\xc3\x9f"
         "en-\nbahn f\xc3\xa4hrt",
         "die Stra\xc3\x9f"
         "enbahn f\xc3\xa4hrt\nStra\xc3\x9f"
         "en bahn\n"},
        {"self- \r\n  evident truth", "selfevident truth\nself evident\n"},
        {"two breaks- \nhere and co-\nworkers",
         "two breakshere and coworkers\nbreaks here co workers\n"},
        // Not a broken word: a capital goes on, a number, a dash between
        // blanks, a hyphen inside a line.
        {"Jean-\nPaul", "Jean-\nPaul"},
        {"pages 1-\n2", "pages 1-\n2"},
        {"this -\nthat", "this -\nthat"},
        {"well-known fact", "well-known fact"},
        {"ends with a dash-", "ends with a dash-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PdfExtractor::JoinLineEndHyphens(c.text), c.joined);
    }
}

TEST(PdfExtractorTest, TwoColumnsComeOutOneAfterTheOther) {
    if (!PdfExtractor::IsBuiltIn()) {
        GTEST_SKIP() << "built without Poppler: PDF files are skipped with that reason";
    }
    TempDir dir;
    // Drawn line by line across both columns, as many producers do.
    const std::string content =
        "BT /F1 11 Tf 72 700 Td (alpha bravo) Tj ET\n"
        "BT /F1 11 Tf 330 700 Td (xray yankee) Tj ET\n"
        "BT /F1 11 Tf 72 686 Td (charlie delta) Tj ET\n"
        "BT /F1 11 Tf 330 686 Td (zulu omega) Tj ET\n"
        "BT /F1 11 Tf 72 672 Td (echo foxtrot) Tj ET\n"
        "BT /F1 11 Tf 330 672 Td (kilo lima) Tj ET\n";
    const std::string pdf = dir.write("columns.pdf", MakePdfPage(content, "Columns"));
    CaptureSink sink;
    PdfExtractor extractor;
    ASSERT_TRUE(extractor.Extract(pdf, sink).ok);
    const std::string& text = sink.text;
    const size_t bravo = text.find("bravo");
    const size_t charlie = text.find("charlie");
    const size_t xray = text.find("xray");
    ASSERT_NE(bravo, std::string::npos) << text;
    ASSERT_NE(xray, std::string::npos) << text;
    // The left column's lines follow each other, and the right column
    // starts after the left one ends.
    EXPECT_EQ(text.substr(bravo + 5, charlie - bravo - 5).find_first_not_of(" \n"),
              std::string::npos)
        << text;
    EXPECT_LT(text.find("foxtrot"), xray) << text;
}

}  // namespace
