// The walker and splitter against real trees: what is listed, how lists are
// cut, and what is left out.
#include "indexing/CHalynLister.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/indexing/ListLines.h"
#include "tests/support/TempDir.h"

namespace {

// UTF-8 to UTF-16 via DWString with an explicit byte length, so names holding any byte survive the
// conversion.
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
    // Reset clears state from any earlier run. ListNameTemplate's %3.3d is filled with the list
    // number, giving c_list000.txt, c_list001.txt, and so on.
    lister.Reset();
    lister.BytesPerIndex = limit;
    lister.BytesInList = static_cast<int64_t>(limit) + 1;
    lister.ListNameTemplate = DWString(Wide(dir.file("c_list%3.3d.txt")).c_str());
}

// Reads each list file in the order ListNames records it, so list numbering is part of the
// comparison.
std::vector<std::string> ListTexts(const CHalynLister& lister) {
    std::vector<std::string> texts;
    for (int32_t i = 0; i < lister.ListNames.Count(); ++i) {
        texts.push_back(TempDir::read(Utf8(lister.ListNames.Get(i))));
    }
    return texts;
}

}  // namespace

// Sizes are fed straight to OnFile, so no file of that size has to exist on disk.
struct SplitCase {
    const char* name;
    uint64_t limit;
    std::vector<uint64_t> sizes;
    std::vector<std::string> lists;  // expected list texts, files named f0, f1, ...
};

// Worked cases at limit 1048576: 600000 + 500000 = 1100000 is over the limit, so f1 opens list 1,
// while 600000 + 448576 = 1048576 equals it and stays. A 5000000-byte file stands alone, and the
// next file opens a new list even at size 0. At limit 10, 0 + 0 + 10 = 10 stays together, and the
// 1-byte file makes 11. With no file, no list file is created at all.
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
        // OnStart, OnFile and OnEnd are called directly, bypassing the walk; the names f0, f1 and
        // so on are never opened.
        lister.OnStart();
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            std::string name = std::string("f") + std::to_string(i);
            lister.OnFile(DWString(Wide(name).c_str()), c.sizes[i], 0);
        }
        lister.OnEnd();
        EXPECT_EQ(ListTexts(lister), c.lists);
        EXPECT_TRUE(lister.ListError.IsEmpty());
        // Only the lists named were created.
        size_t onDisk = 0;
        // Counts regular files in the output folder, catching any list file created but not named
        // in ListNames.
        for (auto& e : std::filesystem::directory_iterator(dir.path()))
            onDisk += e.is_regular_file();
        EXPECT_EQ(onDisk, c.lists.size());
    }
}

// Numbers below 1000 pad to three digits; 1000 gets all four rather than being cut.
TEST(CHalynLister, ListNamesPadToThreeDigitsAndGrowPastThem) {
    DWString t(u"/out/case7_list%3.3d.txt");
    EXPECT_EQ(Utf8(CHalynLister::ListName(t, 0).c_str()), "/out/case7_list000.txt");
    EXPECT_EQ(Utf8(CHalynLister::ListName(t, 12).c_str()), "/out/case7_list012.txt");
    EXPECT_EQ(Utf8(CHalynLister::ListName(t, 1000).c_str()), "/out/case7_list1000.txt");
}

// Each entry in this tree probes one rule. A hidden name, an upper-case extension, invalid UTF-8
// and an emoji are all listed. A name holding a line feed, a pipe and a link to a folder are
// reported. Filters drop sub/old, elsewhere and skip.tmp silently.
TEST(CHalynLister, WalksATreeListingExactlyTheAcceptedFiles) {
    TempDir src;
    TempDir out;
    // The bytes 0xFF 0xFE are not valid UTF-8; the list must still carry a path that opens, as the
    // check further down asserts.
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
    // The link points at elsewhere, which the exclude filter also drops, so e.txt can only be
    // reached by following the link, which must not happen.
    std::filesystem::create_directory_symlink(src.file("elsewhere"), src.file("sub/link"));
    ASSERT_EQ(mkfifo(src.file("pipe.txt").c_str(), 0600), 0);

    CHalynLister lister;
    Prime(lister, out, 2000);
    lister.AddIncludeFilters(u"*.txt");
    // Patterns are separated by semicolons and use backslash separators, yet they still match
    // these POSIX paths.
    lister.AddExcludeFilters(u"*\\old\\*; *\\elsewhere\\*");
    lister.AddFolder(Wide(src.path() + "<+>").c_str());
    lister.LeftOutReportName = DWString(Wide(out.file("c_skipped.txt")).c_str());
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
    // Each listed line must open as written, including the non-UTF-8 and emoji names.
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
    // Eight files, including empty.txt at 0 bytes: 5 + 6 + 0 + 3000 + 4 + 5 + 5 + 9 = 3034 bytes.
    EXPECT_EQ(files, 8);
    EXPECT_EQ(bytes, 5u + 6 + 0 + 3000 + 4 + 5 + 5 + 9);
    // Folders dropped by the exclude filter are still counted as walked; the folder link is not.
    EXPECT_EQ(folders, 5);  // the entry, sub, sub/deeper, sub/old, elsewhere

    // What the walk itself left out is in the report, each with its reason;
    // what the filters excluded is not.
    EXPECT_EQ(SortedLines(TempDir::read(out.file("c_skipped.txt"))),
              (std::vector<std::string>{
                  src.file("line\\x0Abreak.txt") +
                      "\tname holds a line break, which a file list cannot hold",
                  src.file("pipe.txt") + "\tnot a regular file (a pipe, socket or device)",
                  src.file("sub/link") + "\tlink to a folder, not followed",
              }));
    // The count kept during the walk and the lines read back from the report must agree.
    EXPECT_EQ(lister.LeftOutCount, 3);
    EXPECT_EQ(CHalynLister::CountReportLines(DString(out.file("c_skipped.txt").c_str())), 3);
}

// Without "<+>", a folder entry lists only its own files, so sub/inner.txt is absent. A file named
// directly is listed even when the exclude filter matches it. A missing path adds nothing and
// raises no ListError.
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
    // All three files total 3 + 14 + 0 bytes, well under 1 MiB, so a single list results.
    ASSERT_EQ(texts.size(), 1u);
    std::vector<std::string> expected = {src.file("empty.bin"), src.file("named.tmp"),
                                         src.file("top.txt")};
    // empty.bin is listed by the folder walk of the first entry, not as an entry.
    std::vector<std::string> lines = SortedLines(texts[0]);
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), src.file("empty.bin")), 1);
}

// With a limit of 5 bytes and 5-byte files, each file opens its own list. Cancelling at the tenth
// file must stop the walk and still run OnEnd, so all ten lists are flushed and Done is set.
TEST(CHalynLister, CancelStopsTheWalkKeepingTheListsWritten) {
    TempDir src;
    TempDir out;
    for (int i = 0; i < 50; ++i)
        src.write(std::string("d") + std::to_string(i) + "/f.txt", "12345");

    struct Stopper : CHalynLister {
        int seen = 0;
        void OnFile(const DWString& path, uint64_t size, int64_t modified) override {
            CHalynLister::OnFile(path, size, modified);
            // OnFile is the hook called for each accepted file, so Cancel is raised only after the
            // tenth file has been recorded.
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
    // A list write failure must set Cancel, so the walk stops rather than going on without lists.
    EXPECT_EQ(lister.Cancel.load(), 1);
}

namespace {

struct WalkResult {
    std::vector<std::string> listed;  // every list line, sorted
    std::vector<std::string> report;  // every report line, sorted
};

// Walks the entries with a splitter whose lists and report go to out.
WalkResult Walk(const TempDir& out, const std::vector<std::string>& entries) {
    CHalynLister lister;
    Prime(lister, out, 1 << 20);
    lister.LeftOutReportName = DWString(Wide(out.file("c_skipped.txt")).c_str());
    for (const std::string& e : entries) lister.AddFolder(Wide(e).c_str());
    lister.Run();
    WalkResult result;
    for (const std::string& text : ListTexts(lister)) {
        for (const std::string& line : SortedLines(text)) result.listed.push_back(line);
    }
    std::sort(result.listed.begin(), result.listed.end());
    result.report = SortedLines(TempDir::read(out.file("c_skipped.txt")));
    EXPECT_EQ(static_cast<size_t>(lister.LeftOutCount), result.report.size());
    EXPECT_TRUE(lister.ListError.IsEmpty()) << lister.ListError.str();
    return result;
}

// Opens the folder base + relative one level at a time (no single system
// call takes a path past the limit); -1 when a level cannot be opened.
int OpenDeep(const std::string& base, const std::string& relative) {
    int dir = ::open(base.c_str(), O_RDONLY | O_DIRECTORY);
    size_t at = 1;
    while (dir >= 0 && at < relative.size()) {
        size_t end = relative.find('/', at);
        if (end == std::string::npos) end = relative.size();
        int next = ::openat(dir, relative.substr(at, end - at).c_str(), O_RDONLY | O_DIRECTORY);
        ::close(dir);
        dir = next;
        at = end + 1;
    }
    return dir;
}

// Folders of 50-byte names below base until one more would pass 4,000 bytes;
// returns the chain as a relative path ("/ddd.../ddd...").
std::string MakeDeepFolders(const std::string& base) {
    std::string relative;
    const std::string name(50, 'd');
    while (base.size() + relative.size() + 1 + name.size() <= 4000) {
        int dir = OpenDeep(base, relative);
        EXPECT_GE(dir, 0);
        EXPECT_EQ(::mkdirat(dir, name.c_str(), 0755), 0);
        ::close(dir);
        relative += "/" + name;
    }
    return relative;
}

// Writes relative to an open folder descriptor, so the full path, which may pass the limit, is
// never handed to the system.
void WriteAt(int dir, const std::string& name, const std::string& bytes) {
    int file = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(file, 0) << name;
    ASSERT_EQ(::write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(file);
}

struct LeftOutCase {
    std::vector<std::string> entries;
    std::vector<std::string> listed;
    std::vector<std::string> report;
};

}  // namespace

// Every file in a named folder that is not listed is in the report with its
// reason, the path escaped so that one line holds one path.
TEST(CHalynLister, EveryFileTheWalkLeavesOutIsReportedWithItsReason) {
    // Each case builds its own tree and returns the entries, the expected list lines and the
    // expected report lines. Report paths escape CR as \x0D, LF as \x0A and a backslash as \x5C,
    // so an escape cannot be mistaken for literal name bytes.
    const std::string lineBreak = "\tname holds a line break, which a file list cannot hold";
    const std::vector<std::pair<const char*, std::function<LeftOutCase(TempDir&, TempDir&)>>>
        cases = {
            {"names holding CR or LF, bytes escaped",
             [&](TempDir& src, TempDir&) {
                 // A control byte other than CR or LF fits on one line, so this file is listed
                 // unescaped.
                 src.write("kept\x01.txt", "a control byte fits a list line");
                 src.write("cr\rname.txt", "x");
                 src.write("lf\nname.txt", "x");
                 src.write("back\\slash\r\n.txt", "x");
                 return LeftOutCase{{src.path()},
                                    {src.file("kept\x01.txt")},
                                    {src.file("back\\x5Cslash\\x0D\\x0A.txt") + lineBreak,
                                     src.file("cr\\x0Dname.txt") + lineBreak,
                                     src.file("lf\\x0Aname.txt") + lineBreak}};
             }},
            {"entries that give no file",
             [&](TempDir& src, TempDir&) {
                 src.write("empty.txt", "");
                 EXPECT_EQ(mkfifo(src.file("pipe").c_str(), 0600), 0);
                 // Report paths drop the "<+>" marker. An empty file named directly is reported
                 // when a report is set, whereas one found by a folder walk is listed.
                 return LeftOutCase{
                     {src.file("missing<+>"), src.file("empty.txt"), src.file("pipe")},
                     {},
                     {src.file("empty.txt") + "\tempty file, nothing to index",
                      src.file("missing") + "\tcannot be opened: No such file or directory",
                      src.file("pipe") + "\tnot a regular file (a pipe, socket or device)"}};
             }},
            {"links lead only to files inside the entries",
             [&](TempDir& src, TempDir& other) {
                 src.write("in/a.txt", "inside");
                 src.write("second/b.txt", "inside too");
                 other.write("secret.txt", "only the indexing account may read this");
                 other.write("folder/c.txt", "outside");
                 // Links to files inside either entry are listed under the link's own path, even
                 // across entries, as in/to-b pointing into second. Any link whose target lies
                 // outside both entries is reported, whether its path is absolute or relative.
                 std::filesystem::create_symlink(src.file("in/a.txt"), src.file("in/to-a"));
                 std::filesystem::create_symlink(src.file("in/a.txt"), src.file("second/to-a"));
                 std::filesystem::create_symlink(src.file("second/b.txt"), src.file("in/to-b"));
                 std::filesystem::create_symlink(other.file("secret.txt"),
                                                 src.file("in/to-secret"));
                 std::filesystem::create_symlink("../../.." + other.file("secret.txt"),
                                                 src.file("in/relative-secret"));
                 std::filesystem::create_directory_symlink(other.file("folder"),
                                                           src.file("in/to-folder"));
                 std::filesystem::create_symlink(src.file("gone"), src.file("in/dangling"));
                 const char* outside =
                     "\tlink to a file outside the folders to index, not followed";
                 return LeftOutCase{
                     {src.file("in") + "<+>", src.file("second")},
                     {src.file("in/a.txt"), src.file("in/to-a"), src.file("in/to-b"),
                      src.file("second/b.txt"), src.file("second/to-a")},
                     {src.file("in/dangling") + "\tlink leads nowhere: No such file or directory",
                      src.file("in/relative-secret") + outside,
                      src.file("in/to-folder") + "\tlink to a folder, not followed",
                      src.file("in/to-secret") + outside}};
             }},
            {"paths over the length limit",
             [&](TempDir& src, TempDir&) {
                 const std::string deep = MakeDeepFolders(src.path());
                 const std::string longName(255, 'f');
                 const std::string longFolder(255, 'g');
                 // s.txt stays within 4095 bytes. The 255-byte file name and the 255-byte folder
                 // name both pass it.
                 int dir = OpenDeep(src.path(), deep);
                 EXPECT_GE(dir, 0);
                 WriteAt(dir, "s.txt", "short enough");
                 WriteAt(dir, longName, "too long to open");
                 EXPECT_EQ(::mkdirat(dir, longFolder.c_str(), 0755), 0);
                 ::close(dir);
                 // hidden.txt is created through descriptors only; because its folder cannot be
                 // listed, it appears neither in the list nor as a line of its own in the report.
                 dir = OpenDeep(src.path(), deep + "/" + longFolder);
                 WriteAt(dir, "hidden.txt", "inside a folder that cannot be listed");
                 ::close(dir);
                 const std::string base = src.path() + deep + "/";
                 return LeftOutCase{
                     {src.path() + "<+>"},
                     {base + "s.txt"},
                     {base + longName + "\tpath longer than 4095 bytes, cannot be opened",
                      base + longFolder +
                          "\tfolder's path longer than 4095 bytes, its contents cannot be "
                          "listed"}};
             }},
        };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        // Fresh folders for each case keep one case's lists and report out of the next.
        TempDir src, other, out;
        LeftOutCase c = make(src, other);
        std::sort(c.listed.begin(), c.listed.end());
        std::sort(c.report.begin(), c.report.end());
        WalkResult r = Walk(out, c.entries);
        EXPECT_EQ(r.listed, c.listed);
        EXPECT_EQ(r.report, c.report);
    }
}

// A folder the walking account may not read or enter: run as an ordinary
// user, since the superuser reads every folder.
TEST(CHalynLister, FoldersWithoutRightsAreReported) {
    TempDir src;
    TempDir out;
    src.write("open/a.txt", "readable");
    src.write("locked/b.txt", "no rights at all");
    src.write("noenter/c.txt", "may be listed, not entered");
    src.write("noread/d.txt", "may be entered, not listed");
    // Mode 0 allows neither listing nor entering. Mode 0644 lets names be read but not stat'ed,
    // which gives "status cannot be read" for c.txt. Mode 0311 allows entering but not listing.
    ASSERT_EQ(::chmod(src.file("locked").c_str(), 0), 0);
    ASSERT_EQ(::chmod(src.file("noenter").c_str(), 0644), 0);
    ASSERT_EQ(::chmod(src.file("noread").c_str(), 0311), 0);
    // The source and output folders must be passable and writable by the unprivileged child.
    ASSERT_EQ(::chmod(src.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(out.path().c_str(), 0777), 0);

    // The walk runs in a child that gives up the superuser's rights when it
    // has them; the report it leaves is read here.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Under root, the child switches to uid and gid 65534 so permissions apply, exiting with 3
        // if it cannot. _exit skips the child's copies of the TempDir destructors, which would
        // otherwise delete the parent's folders.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        CHalynLister lister;
        Prime(lister, out, 1 << 20);
        lister.LeftOutReportName = DWString(Wide(out.file("c_skipped.txt")).c_str());
        lister.AddFolder(Wide(src.path() + "<+>").c_str());
        lister.Run();
        ::_exit(lister.ListError.IsEmpty() ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Restore the rights so that the folder can be removed.
    for (const char* f : {"locked", "noenter", "noread"}) ::chmod(src.file(f).c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(TempDir::read(out.file("c_list000.txt")), src.file("open/a.txt") + "\r\n");
    EXPECT_EQ(SortedLines(TempDir::read(out.file("c_skipped.txt"))),
              (std::vector<std::string>{
                  src.file("locked") + "\tfolder cannot be read: Permission denied",
                  src.file("noenter/c.txt") + "\tstatus cannot be read: Permission denied",
                  src.file("noread") + "\tfolder cannot be read: Permission denied",
              }));
}

// A report path that is a folder cannot be opened. The walk must record the exact error, set
// Cancel, and create no list, because the report is opened before any list is written.
TEST(CHalynLister, AReportThatCannotBeWrittenStopsTheWalk) {
    TempDir src;
    TempDir out;
    src.write("a.txt", "a");
    std::filesystem::create_directory(out.file("c_skipped.txt"));
    CHalynLister lister;
    Prime(lister, out, 1 << 20);
    lister.LeftOutReportName = DWString(Wide(out.file("c_skipped.txt")).c_str());
    lister.AddFolder(Wide(src.path()).c_str());
    lister.Run();
    EXPECT_EQ(lister.ListError.str(), "ERROR: Could not write the report of files left out " +
                                          out.file("c_skipped.txt") + ": Is a directory");
    EXPECT_EQ(lister.Cancel.load(), 1);
    EXPECT_EQ(lister.ListNames.Count(), 0);
}
