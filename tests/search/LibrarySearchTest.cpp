/*
 * Runs LibrarySearch against small indexes built with TestIndex in a temp folder. It checks which
 * files each query finds, the fields and snippets of hits, and the errors and warnings from
 * opening. The fixture builds two indexes, "alpha" and "beta", before each test. Each test opens
 * them, or indexes of its own, with Open or OpenLibraries, then calls Search with SearchOptions.
 * Results are compared as text: Render gives full hit lines, and SortedPaths is used where only
 * the set of matching files counts, not their rank.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "search/LibrarySearch.h"
#include "tests/search/TestIndex.h"
#include "tests/support/TempDir.h"

namespace {

// One line per hit: rank, relevance, path, title, size, mtime, index, snippet.
std::string Render(const SearchResult& result) {
    std::ostringstream out;
    for (const SearchHit& hit : result.hits) {
        out << hit.rank << " " << hit.relevance << "% " << hit.path << " | " << hit.title << " | "
            << hit.size << " | " << hit.mtime << " | " << hit.indexName << " | " << hit.snippet
            << "\n";
    }
    return out.str();
}

// Sorts the paths so a check does not depend on ranking. Every path ends in a newline, so no hits
// give an empty string.
std::string SortedPaths(const SearchResult& result) {
    std::vector<std::string> paths;
    for (const SearchHit& hit : result.hits) paths.push_back(hit.path);
    std::sort(paths.begin(), paths.end());
    std::string joined;
    for (const std::string& path : paths) joined += path + "\n";
    return joined;
}

// Two small indexes, "alpha" and "beta", shaped like two of a collection's.
class LibrarySearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TestIndex alpha(dir.file("alpha"));
        // Alpha's stop word list uses CR LF line ends and beta's uses plain LF, so both forms must
        // be read.
        alpha.StopWords("the\r\nand\r\n");
        alpha.Add({"/docs/apple-pie.txt", "Apple pie recipe",
                   "Bake the apple pie with sliced apples, sugar and cinnamon. Serve the pie warm.",
                   1234, 1700000000});
        alpha.Add({"/docs/orchard/report.txt", "Orchard report",
                   "The orchard grew apples and pears this year. Running the harvest took three "
                   "weeks.",
                   2048, 1600000000});
        // Only this document is typed as PDF. The others are added without a type, which the
        // "pears type:text" case shows to be text.
        alpha.Add({"/docs/guide.pdf", "Running guide",
                   "A guide for runners: run slowly, then faster. Pears are a good snack.", 99999,
                   1500000000, IndexSchema::kTypePdf});
        alpha.Commit();
        TestIndex beta(dir.file("beta"));
        beta.StopWords("the\nand\n");
        beta.Add({"/notes/banana.txt", "Banana bread",
                  "Banana bread needs ripe bananas and no apples at all.", 10, 1400000000});
        beta.Add({"/notes/meeting.txt", "Meeting notes",
                  "Quarterly planning meeting: the harvest budget and the orchard lease.", 20,
                  1300000000});
        beta.Commit();
    }

    std::vector<IndexSource> Sources() const {
        // Each source is a name and an index folder. The two empty fields are the server URL and
        // remote index path that served indexes use.
        return {{"alpha", dir.file("alpha"), "", ""}, {"beta", dir.file("beta"), "", ""}};
    }

    TempDir dir;
};

struct QueryCase {
    const char* query;
    const char* paths;  // sorted, one a line
};

class LibraryQueryTest : public LibrarySearchTest,
                         public ::testing::WithParamInterface<QueryCase> {};

TEST_P(LibraryQueryTest, FindsTheExpectedFiles) {
    LibrarySearch search;
    ASSERT_TRUE(search.Open(Sources()).ok);
    SearchOptions options;
    options.maxHits = 100;
    SearchResult result = search.Search(GetParam().query, options);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(SortedPaths(result), GetParam().paths) << GetParam().query;
    // maxHits of 100 is above every case's match count, so the estimate must equal the number of
    // hits returned.
    EXPECT_EQ(result.estimatedMatches, result.hits.size()) << GetParam().query;
}

// Worked cases: "apple" finds banana.txt through "apples", and "NOT apple" alone returns the two
// documents without the word. A quoted phrase needs its words in order, so "budget harvest" finds
// nothing. If "the" were kept in "the apple and", banana.txt, which has no "the", would drop out.
INSTANTIATE_TEST_SUITE_P(
    Queries, LibraryQueryTest,
    ::testing::Values(
        // A stemmed word matches its other forms in every index.
        QueryCase{"apple", "/docs/apple-pie.txt\n/docs/orchard/report.txt\n/notes/banana.txt\n"},
        QueryCase{"running", "/docs/guide.pdf\n/docs/orchard/report.txt\n"},
        // Words without an operator must all be there.
        QueryCase{"apples pears", "/docs/orchard/report.txt\n"},
        QueryCase{"apple OR meeting",
                  "/docs/apple-pie.txt\n/docs/orchard/report.txt\n/notes/banana.txt\n"
                  "/notes/meeting.txt\n"},
        QueryCase{"apple NOT banana", "/docs/apple-pie.txt\n/docs/orchard/report.txt\n"},
        QueryCase{"apple -bananas", "/docs/apple-pie.txt\n/docs/orchard/report.txt\n"},
        QueryCase{"apple AND +pie", "/docs/apple-pie.txt\n"},
        QueryCase{"NOT apple", "/docs/guide.pdf\n/notes/meeting.txt\n"},
        QueryCase{"\"harvest budget\"", "/notes/meeting.txt\n"},
        QueryCase{"\"budget harvest\"", ""},
        QueryCase{"orch*", "/docs/orchard/report.txt\n/notes/meeting.txt\n"},
        QueryCase{"ban* OR quart*", "/notes/banana.txt\n/notes/meeting.txt\n"},
        QueryCase{"title:running", "/docs/guide.pdf\n"},
        QueryCase{"title:\"banana bread\"", "/notes/banana.txt\n"},
        QueryCase{"path:orchard", "/docs/orchard/report.txt\n"},
        QueryCase{"path:notes", "/notes/banana.txt\n/notes/meeting.txt\n"},
        QueryCase{"type:pdf", "/docs/guide.pdf\n"},
        QueryCase{"pears type:text", "/docs/orchard/report.txt\n"},
        // Noise words were left out of the indexes, so the query leaves them out too.
        QueryCase{"the apple and",
                  "/docs/apple-pie.txt\n/docs/orchard/report.txt\n/notes/banana.txt\n"},
        QueryCase{"kumquat", ""}));

TEST_F(LibrarySearchTest, HitCarriesTheStoredFieldsAndAHighlightedSnippet) {
    LibrarySearch search;
    ASSERT_TRUE(search.Open(Sources()).ok);
    SearchOptions options;
    // With default options, a snippet marks matches with square brackets, and a lone hit gets rank
    // 1 at 100%.
    SearchResult result = search.Search("cinnamon", options);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(Render(result),
              "1 100% /docs/apple-pie.txt | Apple pie recipe | 1234 | 1700000000 | alpha | Bake "
              "the apple pie with sliced apples, sugar and [cinnamon]. Serve the pie warm.\n");

    options.highlightStart = "<<";
    options.highlightEnd = ">>";
    options.omission = "~";
    // A 30-byte snippet drops the front of the text, shown by the omission string. The text's end
    // is reached, so no omission follows.
    options.snippetBytes = 30;
    result = search.Search("lease", options);
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(result.hits.size(), 1u);
    EXPECT_EQ(result.hits[0].indexName, "beta");
    EXPECT_EQ(result.hits[0].snippet, "~budget and the orchard <<lease>>.");
}

TEST_F(LibrarySearchTest, MaxLimitsTheHitsButNotTheEstimate) {
    LibrarySearch search;
    ASSERT_TRUE(search.Open(Sources()).ok);
    SearchOptions options;
    options.maxHits = 2;
    SearchResult result = search.Search("apple", options);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.hits.size(), 2u);
    EXPECT_EQ(result.hits[0].rank, 1u);
    EXPECT_EQ(result.hits[1].rank, 2u);
    // The estimate counts all three documents holding a form of "apple", not just the two
    // returned.
    EXPECT_EQ(result.estimatedMatches, 3u);

    // Zero hits still runs the match, so the estimate is still filled in.
    options.maxHits = 0;
    result = search.Search("apple", options);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.hits.empty());
    EXPECT_EQ(result.estimatedMatches, 3u);
}

TEST_F(LibrarySearchTest, WordsCanBeOredInsteadOfAnded) {
    LibrarySearch search;
    ASSERT_TRUE(search.Open(Sources()).ok);
    SearchOptions options;
    // With matchAllWords off, words without an operator are ORed. Each word here appears in only
    // one document, so ANDed they would find nothing.
    options.matchAllWords = false;
    SearchResult result = search.Search("cinnamon lease", options);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(SortedPaths(result), "/docs/apple-pie.txt\n/notes/meeting.txt\n");
}

TEST_F(LibrarySearchTest, BadQueryIsAnErrorNotAnException) {
    LibrarySearch search;
    ASSERT_TRUE(search.Open(Sources()).ok);
    // A dangling AND, a leading OR and an unclosed bracket each fail to parse.
    for (const char* query : {"apple AND", "OR pears", "a* AND (b OR"}) {
        SearchResult result = search.Search(query, SearchOptions());
        EXPECT_FALSE(result.ok) << query;
        // rfind from position 0 checks that the error starts with the prefix.
        EXPECT_EQ(result.error.rfind("Query error: Syntax: <expression> ", 0), 0u) << result.error;
        EXPECT_TRUE(result.hits.empty());
    }
}

TEST_F(LibrarySearchTest, FileCutIntoSegmentsIsOneHit) {
    TestIndex big(dir.file("big"));
    // The three segments share one path and are expected as one hit. The estimate also counts that
    // file once, giving 2 rather than 4.
    for (int segment = 0; segment < 3; ++segment) {
        big.Add({"/data/huge.log", "huge.log",
                 "segment " + std::to_string(segment) + " mentions the quokka", 30000000,
                 1700000001, IndexSchema::kTypeText, segment});
    }
    big.Add({"/data/other.log", "other.log", "one quokka here", 5, 1700000002});
    big.Commit();
    LibrarySearch search;
    ASSERT_TRUE(search.Open({{"big", dir.file("big"), "", ""}}).ok);
    SearchResult result = search.Search("quokka", SearchOptions());
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(SortedPaths(result), "/data/huge.log\n/data/other.log\n");
    EXPECT_EQ(result.estimatedMatches, 2u);
}

TEST_F(LibrarySearchTest, IndexesOfTwoLibrariesAreRankedTogether) {
    // The best, second and third matches alternate between the two libraries.
    TestIndex first(dir.file("one/first_index"));
    first.Add({"/one/strong.txt", "strong", "zebra zebra zebra zebra zebra", 1, 1});
    first.Add({"/one/weak.txt", "weak",
               "zebra among a great many other words that dilute it badly indeed today", 1, 1});
    first.Add({"/one/none.txt", "none", "giraffe", 1, 1});
    first.Commit();
    TestIndex second(dir.file("two/second_index"));
    second.Add({"/two/middle.txt", "middle", "zebra zebra and some more words", 1, 1});
    second.Add({"/two/none.txt", "none", "lion", 1, 1});
    second.Commit();
    // An XML library with a path relative to its own folder...
    std::string one = dir.write("one/One_lib.ilb",
                                "\r\n<WendrakeIndexLibrary>\r\n\t<Name>One</Name>\r\n"
                                "\t<Action></Action>\r\n\t<BaseFolder></BaseFolder>\r\n"
                                "\t<Item>\r\n\t\t<IndexName>first</IndexName>\r\n"
                                "\t\t<IndexPath>first_index</IndexPath>\r\n\t</Item>\r\n"
                                "</WendrakeIndexLibrary>\r\n");
    // ...and a library in the older text form that lists the first index again.
    std::string two = dir.write("two/Two_lib.ilb",
                                "Wendrake Index Library\r\nTwo\r\n"
                                "second, \"" +
                                    dir.file("two/second_index") +
                                    "\"\r\n"
                                    "again, \"" +
                                    dir.file("one/first_index") + "\"\r\n");
    // A library file that is never written, so it cannot be read.
    std::string missing = dir.file("missing.ilb");

    LibrarySearch search;
    // The relative IndexPath "first_index" resolves against the XML library's own folder. The
    // first index is listed by both libraries, yet only 2 open and each file appears once, under
    // the name "first" from the XML library rather than "again".
    OpenResult opened = search.OpenLibraries({one, two, missing});
    ASSERT_TRUE(opened.ok) << opened.error;
    EXPECT_EQ(opened.opened, 2u);
    EXPECT_EQ(opened.warnings,
              std::vector<std::string>{"index library \"" + missing + "\" could not be read"});
    SearchResult result = search.Search("zebra", SearchOptions());
    ASSERT_TRUE(result.ok) << result.error;
    std::string order;
    for (const SearchHit& hit : result.hits) {
        order += std::to_string(hit.rank) + " " + hit.indexName + " " + hit.path + "\n";
    }
    // Ranks interleave the libraries: five zebras beat the second index's two, which beat one
    // zebra diluted by many words. So relevance is compared across indexes, not within each.
    EXPECT_EQ(order, "1 first /one/strong.txt\n2 second /two/middle.txt\n3 first /one/weak.txt\n");
    EXPECT_EQ(result.estimatedMatches, 3u);
    EXPECT_GE(result.hits[0].relevance, result.hits[1].relevance);
    EXPECT_GE(result.hits[1].relevance, result.hits[2].relevance);
}

TEST_F(LibrarySearchTest, UnreadableLibraryLeavesNothingToSearch) {
    // Whitespace only, and text without the expected first line: both fail to read.
    std::string blank = dir.write("blank.ilb", "  \r\n");
    std::string other = dir.write("other.ilb", "not a library\r\n");
    LibrarySearch search;
    OpenResult opened = search.OpenLibraries({blank});
    EXPECT_FALSE(opened.ok);
    // One failing library gives the singular message. Two failing give the plural one, with a
    // warning for each in the order given.
    EXPECT_EQ(opened.error, "The index library could not be read.");
    opened = search.OpenLibraries({blank, other});
    EXPECT_FALSE(opened.ok);
    EXPECT_EQ(opened.error, "None of the index libraries could be read.");
    EXPECT_EQ(opened.warnings,
              (std::vector<std::string>{"index library \"" + blank + "\" could not be read",
                                        "index library \"" + other + "\" could not be read"}));
}

TEST_F(LibrarySearchTest, IndexesThatCannotBeOpenedAreSkippedWithAWarning) {
    std::vector<IndexSource> sources = Sources();
    // Inserted between alpha and beta, so the warnings show they keep the sources' order.
    sources.insert(sources.begin() + 1, {"gone", dir.file("gone"), "", ""});
    sources.push_back({"web", "", "http://search.example/", "/srv/index"});
    // A path of only spaces counts as no path.
    sources.push_back({"nowhere", "  ", "", ""});
    LibrarySearch search;
    OpenResult opened = search.Open(sources);
    ASSERT_TRUE(opened.ok) << opened.error;
    EXPECT_EQ(opened.opened, 2u);
    EXPECT_EQ(search.OpenCount(), 2u);
    ASSERT_EQ(opened.warnings.size(), 3u);
    // Only the start of the warning is fixed. What follows the error name is not checked.
    EXPECT_EQ(opened.warnings[0].rfind("index \"gone\" at " + dir.file("gone") +
                                           " could not be opened: DatabaseNotFoundError",
                                       0),
              0u)
        << opened.warnings[0];
    EXPECT_EQ(opened.warnings[1],
              "index \"web\" skipped: unsupported server URL \"http://search.example/\": "
              "expected tcp://host:port");
    EXPECT_EQ(opened.warnings[2], "index \"nowhere\" skipped: it has no path");

    SearchResult result = search.Search("meeting", SearchOptions());
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(SortedPaths(result), "/notes/meeting.txt\n");
    // Open's warnings are repeated in each search result.
    EXPECT_EQ(result.warnings, opened.warnings);
}

TEST_F(LibrarySearchTest, NothingToSearchWhenNoIndexOpens) {
    LibrarySearch search;
    OpenResult opened = search.Open({{"gone", dir.file("gone"), "", ""}});
    EXPECT_FALSE(opened.ok);
    EXPECT_EQ(opened.error, "None of the library's indexes could be opened.");
    EXPECT_EQ(opened.warnings.size(), 1u);
    // A search after a failed open gives an error, not an empty result.
    SearchResult result = search.Search("apple", SearchOptions());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "No index is open.");

    // An empty list fails with its own message and no warnings, since no source was tried.
    opened = search.Open({});
    EXPECT_FALSE(opened.ok);
    EXPECT_EQ(opened.error, "The library names no index.");
    EXPECT_TRUE(opened.warnings.empty());
}

TEST_F(LibrarySearchTest, OpeningAgainReplacesTheIndexes) {
    LibrarySearch search;
    ASSERT_TRUE(search.Open(Sources()).ok);
    // The second Open drops alpha, so apple-pie.txt and report.txt no longer match.
    ASSERT_TRUE(search.Open({{"beta", dir.file("beta"), "", ""}}).ok);
    EXPECT_EQ(search.OpenCount(), 1u);
    SearchResult result = search.Search("apple", SearchOptions());
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(SortedPaths(result), "/notes/banana.txt\n");
}

TEST_F(LibrarySearchTest, StubFileNamedAsAnIndexRunsNothing) {
    // A Xapian stub file can name a program to run as a remote backend; an
    // index path from a library must only ever open an index folder.
    std::string ran = dir.file("ran");
    // The stub line asks for touch to create "ran". If that file exists afterwards, a program was
    // run.
    std::string stub = dir.write("stub.db", "remote :/usr/bin/touch " + ran + "\n");
    std::filesystem::create_directories(dir.file("stubdir"));
    // The same stub as an XAPIANDB file inside a folder.
    dir.write("stubdir/XAPIANDB", "remote :/usr/bin/touch " + ran + "\n");
    LibrarySearch search;
    OpenResult opened =
        search.Open({{"stub", stub, "", ""}, {"stubdir", dir.file("stubdir"), "", ""}});
    EXPECT_FALSE(opened.ok);
    EXPECT_EQ(opened.warnings.size(), 2u);
    // Both sources are refused with a warning each, so no index opens and Open fails.
    EXPECT_FALSE(std::filesystem::exists(ran));
}

TEST_F(LibrarySearchTest, WordsTheIndexerLeftOutAreLeftOutOfTheQuery) {
    TestIndex index(dir.file("numbers"));
    // Stop words given as "The" and "OF" must still drop "the" and "of" from queries. NoNumbers
    // leaves numbers out, and MaxWordLength(12) leaves out the 20-letter word.
    index.StopWords("The\nOF\n").NoNumbers().MaxWordLength(12);
    index.Add(
        {"/n/report.txt", "report", "The report of 2023 on supercalifragilistic budgets.", 1, 1});
    index.Add({"/n/other.txt", "other", "Budgets of other years.", 1, 1});
    index.Commit();
    LibrarySearch search;
    ASSERT_TRUE(search.Open({{"numbers", dir.file("numbers"), "", ""}}).ok);
    const struct {
        const char* query;
        const char* paths;
    } cases[] = {
        {"the report", "/n/report.txt\n"},
        {"report OF budgets", "/n/report.txt\n"},
        {"report 2023", "/n/report.txt\n"},
        {"budgets 1,000.5", "/n/other.txt\n/n/report.txt\n"},
        {"supercalifragilistic report", "/n/report.txt\n"},
        {"years", "/n/other.txt\n"},
    };
    // If dropped words were kept, "report 2023" and "supercalifragilistic report" would need words
    // no document holds, and would find nothing. "budgets 1,000.5" finds both documents because
    // only "budgets" is left.
    for (const auto& c : cases) {
        SearchResult result = search.Search(c.query, SearchOptions());
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(SortedPaths(result), c.paths) << c.query;
    }
}

TEST_F(LibrarySearchTest, WordsTheIndexerCutAreCutInTheQuery) {
    TestIndex index(dir.file("cut"));
    // CutLongWords keeps a word over 12 characters as its first 12, "supercalifra", instead of
    // leaving it out.
    index.MaxWordLength(12).CutLongWords();
    index.Add({"/c/report.txt", "report", "Supercalifragilistic budgets for 東京都庁", 1, 1});
    index.Add({"/c/other.txt", "other", "Budgets of other years.", 1, 1});
    index.Commit();
    LibrarySearch search;
    ASSERT_TRUE(search.Open({{"cut", dir.file("cut"), "", ""}}).ok);
    SearchOptions all;
    all.matchAllWords = true;
    const struct {
        const char* query;
        const char* paths;
    } cases[] = {
        {"supercalifragilistic budgets", "/c/report.txt\n"},
        {"\"supercalifragilistic budgets\"", "/c/report.txt\n"},
        {"supercalifragilisticexpialidocious", "/c/report.txt\n"},
        {"supercalif", ""},
        {"都庁", "/c/report.txt\n"},
        {"years", "/c/other.txt\n"},
    };
    // A query word longer than 12 characters is cut to the same 12 and matches. "supercalif" is
    // only 10 letters and matches no term, so no prefix search is implied. "都庁" matches inside the
    // unbroken run "東京都庁".
    for (const auto& c : cases) {
        SearchResult result = search.Search(c.query, all);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(SortedPaths(result), c.paths) << c.query;
    }
    // The snippet marks the long word where it matched: in the text cut alike.
    SearchResult result = search.Search("supercalifragilisticexpialidocious", all);
    ASSERT_EQ(result.hits.size(), 1u);
    EXPECT_EQ(result.hits[0].snippet, "[Supercalifra] budgets for 東京都庁");
}

TEST_F(LibrarySearchTest, ASnippetShowsACjkRunWhereItStandsWhole) {
    TestIndex index(dir.file("cjk"));
    index.CutLongWords();
    // The characters of the query stand apart near the start; the run
    // itself comes after much other text.
    std::string text = "庁舎の都合で休み。";
    // 20 repeats of an 18-byte phrase add 360 bytes, putting the run far past what a 40-byte
    // snippet starting at the text's beginning would show.
    for (int i = 0; i < 20; ++i) text += "filler words here ";
    text += "明日は東京都庁に行く。";
    index.Add({"/c/tokyo.txt", "tokyo", text, 1, 1});
    index.Commit();
    LibrarySearch search;
    ASSERT_TRUE(search.Open({{"cjk", dir.file("cjk"), "", ""}}).ok);
    SearchOptions options;
    options.snippetBytes = 40;
    SearchResult result = search.Search("都庁", options);
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(result.hits.size(), 1u);
    // The snippet is taken around the run, not around the separate characters near the start. Each
    // character is marked on its own, and text is cut on both sides.
    EXPECT_EQ(result.hits[0].snippet, "...明日は東京[都][庁]に行く...");
}

TEST_F(LibrarySearchTest, IndexWithoutStemmingIsSearchedUnstemmed) {
    // The second argument turns stemming off for this index, so "running" matches only that word,
    // not "run".
    TestIndex plain(dir.file("plain"), "none");
    plain.Add({"/p/a.txt", "a", "running fast", 1, 1});
    plain.Add({"/p/b.txt", "b", "run slowly", 1, 1});
    plain.Commit();
    LibrarySearch search;
    ASSERT_TRUE(search.Open({{"plain", dir.file("plain"), "", ""}}).ok);
    SearchResult result = search.Search("running", SearchOptions());
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(SortedPaths(result), "/p/a.txt\n");
}

}  // namespace
