// Office archives read through the zip extractor: what a small archive may
// unpack to is bounded, so a compression bomb is skipped rather than read.
#include "indexer/ZipOfficeExtractor.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/indexer/TestDocuments.h"
#include "tests/support/TempDir.h"

namespace {

// Counts what it is given instead of keeping it.
class CountingSink : public TextSink {
  public:
    void Type(std::string_view) override {}
    void Title(std::string_view) override {}
    void Text(std::string_view utf8) override { textBytes += utf8.size(); }
    bool Stopped() const override { return false; }

    uint64_t textBytes = 0;
};

}  // namespace

// The body repeats one paragraph until it passes kMinUnpackBytes by more than 1 MiB, so the
// document's text alone unpacks past the bound. The extractor must then refuse the file with the
// exact reason below, and hand the sink no more than the bound.
TEST(ZipOfficeExtractorTest, ADocumentThatUnpacksBeyondItsBoundIsSkippedUnread) {
    TempDir dir;
    const std::string paragraph = "<w:p><w:r><w:t>lorem ipsum dolor</w:t></w:r></w:p>";
    std::string body;
    while (body.size() <= ZipOfficeExtractor::kMinUnpackBytes + 1024 * 1024) body += paragraph;
    const std::string path = dir.file("bomb.docx");
    ASSERT_TRUE(MakeDocx(path, body, "Bomb"));
    // The large body is dropped before extracting, so the test itself does not hold that much text
    // while the extractor runs.
    body.clear();
    body.shrink_to_fit();

    ZipOfficeExtractor extractor;
    CountingSink sink;
    ZipOfficeExtractor::Format format;
    // Format is an out parameter; it is expected to read OfficeOpenXml even though the read fails,
    // because the archive is recognised before the bound is reached.
    ExtractResult result = extractor.Extract(path, sink, format);
    EXPECT_EQ(format, ZipOfficeExtractor::Format::OfficeOpenXml);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason, "office document unpacks to more than " +
                                 std::to_string(ZipOfficeExtractor::kMinUnpackBytes) +
                                 " bytes: not read");
    // Some text may reach the sink before the bound trips, but never more than kMinUnpackBytes
    // bytes of it.
    EXPECT_LE(sink.textBytes, ZipOfficeExtractor::kMinUnpackBytes);
}

TEST(ZipOfficeExtractorTest, AnOrdinaryDocumentIsReadWhole) {
    TempDir dir;
    const std::string path = dir.file("letter.docx");
    ASSERT_TRUE(MakeDocx(path, "<w:p><w:r><w:t>alpha bravo</w:t></w:r></w:p>", "Letter"));
    ZipOfficeExtractor extractor;
    // CaptureSink keeps the title and text it is given, so the whole of a small document can be
    // compared.
    CaptureSink sink;
    ZipOfficeExtractor::Format format;
    ExtractResult result = extractor.Extract(path, sink, format);
    EXPECT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(sink.title, "Letter");
    EXPECT_EQ(sink.text, "alpha bravo");
}
