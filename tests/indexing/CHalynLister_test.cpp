// The walker and splitter against real trees: what is listed, how lists are
// cut, and what is left out.
#include "indexing/CHalynLister.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

std::u16string Wide(const std::string& utf8) {
    DWString w(utf8.c_str(), static_cast<int32_t>(utf8.size()));
    return std::u16string(w.view());
}

std::string Utf8(const char16_t* wide) {
    return DString(wide).str();
}

// A splitter writing its lists into dir as "c_list%3.3d.txt", primed the way
// the job's starter primes it.
void Prime(CHalynLister& lister, const TempDir& dir, uint64_t limit) {
    lister.Reset();
    lister.BytesPerIndex = limit;
    lister.BytesInList = static_cast<int64_t>(limit) + 1;
    lister.ListNameTemplate = DWString(Wide(dir.file("c_list%3.3d.txt")).c_str());
}

std::vector<std::string> ListTexts(const CHalynLister& lister) {
    std::vector<std::string> texts;
    for (int32_t i = 0; i < lister.ListNames.Count(); ++i) {
        texts.push_back(TempDir::read(Utf8(lister.ListNames.Get(i))));
    }
    return texts;
}

// Splits lines of one list, sorted, since a folder's order is the file system's.
std::vector<std::string> SortedLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

}  // namespace

struct SplitCase {
    const char* name;
    uint64_t limit;
    std::vector<uint64_t> sizes;
    std::vector<std::string> lists;  // expected list texts, files named f0, f1, ...
};

TEST(CHalynLister, SplitsByTheSizeRule) {
    const std::vector<SplitCase> cases = {
        {"second file over the limit opens list 1",
         1048576,
         {600000, 500000},
         {"f0\r\n", "f1\r\n"}},
        {"exactly the limit stays together", 1048576, {600000, 448576}, {"f0\r\nf1\r\n"}},
        {"a large file stands alone, the next opens another",
         1048576,
         {100, 5000000, 0, 100},
         {"f0\r\n", "f1\r\n", "f2\r\nf3\r\n"}},
        {"empty files first share list 0", 10, {0, 0, 10, 1}, {"f0\r\nf1\r\nf2\r\n", "f3\r\n"}},
        {"no file, no list", 10, {}, {}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        CHalynLister lister;
        Prime(lister, dir, c.limit);
        lister.OnStart();
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            std::string name = "f" + std::to_string(i);
            lister.OnFile(DWString(Wide(name).c_str()), c.sizes[i], 0);
        }
        lister.OnEnd();
        EXPECT_EQ(ListTexts(lister), c.lists);
        EXPECT_TRUE(lister.ListError.IsEmpty());
        // Only the lists named were created.
        size_t onDisk = 0;
        for (auto& e : std::filesystem::directory_iterator(dir.path()))
            onDisk += e.is_regular_file();
        EXPECT_EQ(onDisk, c.lists.size());
    }
}

TEST(CHalynLister, ListNamesPadToThreeDigitsAndGrowPastThem) {
    DWString t(u"/out/case7_list%3.3d.txt");
    EXPECT_EQ(Utf8(CHalynLister::ListName(t, 0).c_str()), "/out/case7_list000.txt");
    EXPECT_EQ(Utf8(CHalynLister::ListName(t, 12).c_str()), "/out/case7_list012.txt");
    EXPECT_EQ(Utf8(CHalynLister::ListName(t, 1000).c_str()), "/out/case7_list1000.txt");
}

TEST(CHalynLister, WalksATreeListingExactlyTheAcceptedFiles) {
    TempDir src;
    TempDir out;
    const std::string nonUtf8 = std::string("bad\xff\xfe") + ".txt";
    src.write("a.txt", "alpha");
    src.write(".hidden.txt", "hidden");
    src.write("empty.txt", "");
    src.write("big.txt", std::string(3000, 'x'));
    src.write("skip.tmp", "temporary");
    src.write("sub/b.TXT", "beta");
    src.write("sub/deeper/c.txt", "gamma");
    src.write("sub/old/d.txt", "delta");
    src.write("emoji \xF0\x9F\x98\x80 é.txt", "emoji");
    src.write(nonUtf8, "raw bytes");
    src.write("line\nbreak.txt", "cannot be one line");
    src.write("elsewhere/e.txt", "reached only through a link");
    std::filesystem::create_directory_symlink(src.file("elsewhere"), src.file("sub/link"));
    ASSERT_EQ(mkfifo(src.file("pipe.txt").c_str(), 0600), 0);

    CHalynLister lister;
    Prime(lister, out, 2000);
    lister.AddIncludeFilters(u"*.txt");
    lister.AddExcludeFilters(u"*\\old\\*; *\\elsewhere\\*");
    lister.AddFolder(Wide(src.path() + "<+>").c_str());
    lister.Run();

    std::vector<std::string> listed;
    for (const std::string& text : ListTexts(lister)) {
        for (const std::string& line : SortedLines(text)) listed.push_back(line);
    }
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> expected = {
        src.file(".hidden.txt"),
        src.file("a.txt"),
        src.file("big.txt"),
        src.file(nonUtf8),
        src.file("emoji \xF0\x9F\x98\x80 é.txt"),
        src.file("empty.txt"),
        src.file("sub/b.TXT"),
        src.file("sub/deeper/c.txt"),
    };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
    for (const std::string& path : listed) {
        EXPECT_TRUE(std::ifstream(path).good()) << path;
    }
    // The 3000-byte file is over the 2000-byte limit, so it stands alone
    // (an empty file may precede it in its list).
    bool bigAlone = false;
    for (const std::string& text : ListTexts(lister)) {
        std::vector<std::string> lines = SortedLines(text);
        if (std::count(lines.begin(), lines.end(), src.file("big.txt")) == 0) continue;
        lines.erase(std::remove(lines.begin(), lines.end(), src.file("empty.txt")), lines.end());
        bigAlone = lines == std::vector<std::string>{src.file("big.txt")};
    }
    EXPECT_TRUE(bigAlone);

    int32_t files = 0, folders = 0;
    uint64_t bytes = 0;
    lister.GetCounts(files, folders, bytes);
    EXPECT_EQ(files, 8);
    EXPECT_EQ(bytes, 5u + 6 + 0 + 3000 + 4 + 5 + 5 + 9);
    EXPECT_EQ(folders, 5);  // the entry, sub, sub/deeper, sub/old, elsewhere
}

TEST(CHalynLister, EntriesWithoutMarkerFilesAndMissingPaths) {
    TempDir src;
    TempDir out;
    src.write("top.txt", "top");
    src.write("sub/inner.txt", "inner");
    src.write("named.tmp", "named directly");
    src.write("empty.bin", "");

    CHalynLister lister;
    Prime(lister, out, 1 << 20);
    lister.AddExcludeFilters(u"*.tmp");
    lister.AddFolder(Wide(src.path()).c_str());             // no subfolders
    lister.AddFolder(Wide(src.file("named.tmp")).c_str());  // a file beats the filter
    lister.AddFolder(Wide(src.file("empty.bin")).c_str());  // an empty file gives nothing
    lister.AddFolder(Wide(src.file("missing")).c_str());    // nothing at all
    lister.Run();

    std::vector<std::string> texts = ListTexts(lister);
    ASSERT_EQ(texts.size(), 1u);
    std::vector<std::string> expected = {src.file("empty.bin"), src.file("named.tmp"),
                                         src.file("top.txt")};
    // empty.bin is listed by the folder walk of the first entry, not as an entry.
    std::vector<std::string> lines = SortedLines(texts[0]);
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), src.file("empty.bin")), 1);
}

TEST(CHalynLister, CancelStopsTheWalkKeepingTheListsWritten) {
    TempDir src;
    TempDir out;
    for (int i = 0; i < 50; ++i) src.write("d" + std::to_string(i) + "/f.txt", "12345");

    struct Stopper : CHalynLister {
        int seen = 0;
        void OnFile(const DWString& path, uint64_t size, int64_t modified) override {
            CHalynLister::OnFile(path, size, modified);
            if (++seen == 10) Cancel = 1;
        }
        bool ended = false;
        void OnEnd() override {
            ended = true;
            CHalynLister::OnEnd();
        }
    } lister;
    Prime(lister, out, 5);
    lister.AddFolder(Wide(src.path() + "<+>").c_str());
    lister.Run();
    EXPECT_EQ(lister.seen, 10);
    EXPECT_TRUE(lister.ended);
    EXPECT_EQ(lister.Done.load(), 1);
    std::vector<std::string> texts = ListTexts(lister);
    ASSERT_EQ(texts.size(), 10u);  // one 5-byte file per list, all written out
    for (const std::string& t : texts) EXPECT_EQ(SortedLines(t).size(), 1u);
}

TEST(CHalynLister, AListThatCannotBeWrittenIsReportedAndStopsTheWalk) {
    TempDir src;
    TempDir out;
    src.write("a.txt", "a");
    src.write("b.txt", "b");
    // A folder where list 0 should go: the list cannot be opened.
    std::filesystem::create_directory(out.file("c_list000.txt"));
    CHalynLister lister;
    Prime(lister, out, 1 << 20);
    lister.AddFolder(Wide(src.path()).c_str());
    lister.Run();
    std::string error = lister.ListError.str();
    EXPECT_NE(error.find(out.file("c_list000.txt")), std::string::npos) << error;
    EXPECT_NE(error.find("Is a directory"), std::string::npos) << error;
    EXPECT_EQ(lister.Cancel.load(), 1);
}
