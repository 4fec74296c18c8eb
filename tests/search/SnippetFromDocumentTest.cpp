// A hit whose stored sample holds no query word takes its snippet from the
// document itself while the file can be read, within the bytes allowed, and
// from the sample otherwise.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "search/LibrarySearch.h"
#include "tests/search/TestIndex.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestDocuments.h"

namespace {

// Filler text of about bytes bytes, words set apart by spaces.
std::string Filler(std::size_t bytes) {
    std::string text;
    for (int i = 0; text.size() < bytes; ++i) text += "filler" + std::to_string(i % 97) + " ";
    return text;
}

struct SnippetCase {
    const char* name;
    std::string fileName;
    std::string before;  // the file's content before the text holding the word
    std::string after;
    bool removeFile;           // the file is gone by the time of the search
    uint64_t readBytesPerHit;  // SearchOptions::readBytesPerHit
    std::string expected;      // the whole snippet
};

void PrintTo(const SnippetCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string kFar = Filler(40000);  // beyond the sample
const std::string kWordText = "the zebrafinch sang ";
// Without a query word, the snippet is a window of the sample.
const std::string kSampleSnippet = "...filler90 filler91 filler92 filler93 f";
const std::string kDocumentSnippet = "...filler34 the [zebrafinch] sang and more";

class SnippetFromDocumentTest : public ::testing::TestWithParam<SnippetCase> {};

TEST_P(SnippetFromDocumentTest, ShowsAQueryWordWhereTheDocumentHoldsOne) {
    const SnippetCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.write(c.fileName, c.before + kWordText + c.after);
    // The index holds the text as the indexer extracts it: the sample is its
    // first kSampleBytes.
    std::string text = kFar + kWordText + "and more";
    TestIndex index(dir.file("index"));
    TestFile file{path, c.fileName, text, 1, 1};
    file.sample = text.substr(0, IndexSchema::kSampleBytes);
    index.Add(file).Commit();
    if (c.removeFile) std::filesystem::remove(path);

    LibrarySearch search;
    ASSERT_TRUE(search.Open({{"index", dir.file("index"), "", ""}}).ok);
    SearchOptions options;
    options.snippetBytes = 40;
    options.readBytesPerHit = c.readBytesPerHit;
    SearchResult result = search.Search("zebrafinch", options);
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(result.hits.size(), 1u);
    EXPECT_EQ(result.hits[0].snippet, c.expected);
    // The index keeps no checkpoints (as one made before them): the file is
    // read from its start.
    EXPECT_EQ(result.checkpointReads, 0u);
    EXPECT_EQ(result.wholeReads, c.readBytesPerHit > 0 ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SnippetFromDocumentTest,
    ::testing::Values(SnippetCase{"PlainTextReadAgain", "far.txt", kFar, "and more", false, 1 << 20,
                                  kDocumentSnippet},
                      // The text of markup, not its tags, makes the snippet.
                      SnippetCase{"HtmlReadAgain", "far.html",
                                  "<html><body><p>" + kFar + "</p><p><b>",
                                  "</b>and more</p></body></html>", false, 1 << 20,
                                  "...filler34\nthe [zebrafinch] sang and more"},
                      SnippetCase{"FileGoneSoTheSampleIsShown", "gone.txt", kFar, "and more", true,
                                  1 << 20, kSampleSnippet},
                      // Reading stops at the first piece of the file past the
                      // bytes allowed.
                      SnippetCase{"WordBeyondTheBytesAllowed", "long.txt", kFar + Filler(3 << 20),
                                  "and more", false, 1 << 20, kSampleSnippet},
                      SnippetCase{"NothingReadWhenNothingIsAllowed", "far2.txt", kFar, "and more",
                                  false, 0, kSampleSnippet}),
    [](const ::testing::TestParamInfo<SnippetCase>& info) { return info.param.name; });

// An office document reports no bytes of the file as it is read; its text
// counts against the bytes allowed instead.
TEST(SnippetFromOfficeDocumentTest, ReadsNoMoreTextThanTheBytesAllowed) {
    TempDir dir;
    std::string body, text;
    for (int i = 0; text.size() < 600000; ++i) {
        std::string words = Filler(1000);
        body += "<w:p><w:r><w:t>" + words + "</w:t></w:r></w:p>";
        text += words + "\n";
    }
    body += "<w:p><w:r><w:t>" + kWordText + "</w:t></w:r></w:p>";
    text += kWordText;
    const std::string path = dir.file("long.docx");
    ASSERT_TRUE(MakeDocx(path, body, "Long"));
    TestIndex index(dir.file("index"));
    TestFile file{path, "Long", text, 1, 1};
    file.sample = text.substr(0, IndexSchema::kSampleBytes);
    index.Add(file).Commit();
    LibrarySearch search;
    ASSERT_TRUE(search.Open({{"index", dir.file("index"), "", ""}}).ok);
    const struct {
        uint64_t readBytesPerHit;
        bool shown;
    } cases[] = {{100000, false}, {1 << 20, true}};
    for (const auto& c : cases) {
        SearchOptions options;
        options.readBytesPerHit = c.readBytesPerHit;
        SearchResult result = search.Search("zebrafinch", options);
        ASSERT_TRUE(result.ok) << result.error;
        ASSERT_EQ(result.hits.size(), 1u);
        EXPECT_EQ(result.hits[0].snippet.find("[zebrafinch]") != std::string::npos, c.shown)
            << c.readBytesPerHit << ": " << result.hits[0].snippet;
    }
}

// A stemmed query word has no positions of its own: the words of the text
// with its stem lead to the checkpoint, whichever form the query used.
TEST(SnippetFromCheckpointStemTest, FindsTheCheckpointOfAnyFormOfAStemmedWord) {
    TempDir dir;
    const std::string text = Filler(2500000) + "two hummingbirds flew by\n" + Filler(500000);
    const std::string path = dir.write("forms.txt", text);
    TestFile file{path, "Forms", text, 1, 1};
    file.sample = text.substr(0, IndexSchema::kSampleBytes);
    for (std::size_t at = 128 * 1024; at < text.size(); at += 128 * 1024)
        file.checkpoints.push_back(text.find(' ', at) + 1);
    TestIndex index(dir.file("index"));  // English stemming
    index.Add(file).Commit();
    LibrarySearch search;
    ASSERT_TRUE(search.Open({{"index", dir.file("index"), "", ""}}).ok);
    for (const char* query : {"hummingbird", "hummingbirds", "\"hummingbirds flew\""}) {
        SearchOptions options;
        options.readBytesPerHit = 1 << 20;  // a read from the start stops long before
        SearchResult result = search.Search(query, options);
        ASSERT_TRUE(result.ok) << result.error;
        ASSERT_EQ(result.hits.size(), 1u) << query;
        EXPECT_NE(result.hits[0].snippet.find("[hummingbirds"), std::string::npos)
            << query << ": " << result.hits[0].snippet;
        EXPECT_EQ(result.checkpointReads, 1u) << query;
        EXPECT_EQ(result.wholeReads, 0u) << query;
    }
}

}  // namespace
