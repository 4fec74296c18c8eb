// The wdIndexerW program as the job runs it: a task file, an exit code, a
// window whose title shows the progress, and a close request.
#include <gtest/gtest.h>
#include <xapian.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/IndexSchema.h"
#include "extract/PdfExtractor.h"
#include "indexer/ExitCode.h"
#include "indexing/CIndexTaskTable.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/ReplacementFile.h"
#include "tests/indexer/IndexTaskFile.h"
#include "tests/support/Eventually.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestDocuments.h"

namespace {

const std::string kIndexer = std::string(HALYN_BIN_DIR) + "/wdIndexerW";

class WdIndexerWTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Engine settings come from hives of the test's own.
        setenv("WENDRAKE_USER_HIVE", dir.file("user.reg").c_str(), 1);
        setenv("WENDRAKE_MACHINE_HIVE", dir.file("machine.reg").c_str(), 1);
        setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    }

    std::string Index() const { return dir.file("out/case7003_index"); }

    // Writes the list and the task file the way the job does.
    std::string WriteTask(const std::vector<std::string>& files, const char* exclude = "") {
        std::string list;
        for (const std::string& f : files) list += f + "\r\n";
        std::string listFile = dir.write("out/case7_list003.txt", list);
        CIndexTaskItem item;
        item.IndexName = "case7003_index";
        item.IndexPath = Index().c_str();
        item.AddAction("Create");
        item.AddAction("Add");
        item.FileListName = listFile.c_str();
        item.ExcludeFilters.SplitQuoted(exclude, kFilterDelimiters, '"');
        CIndexTaskTable table;
        table.Items.Add(item);
        std::string task = dir.file("out/case7_list003.WendrakeTask");
        EXPECT_EQ(table.WriteToFile(task.c_str()), 0);
        return task;
    }

    // A task for any index folder and list, as the job would write it.
    std::string WriteTaskFor(const std::string& indexPath, const std::string& listPath) {
        std::string task = dir.file("t" + std::to_string(++tasks) + ".WendrakeTask");
        EXPECT_TRUE(WriteIndexTask(task, "x", indexPath, listPath));
        return task;
    }

    int RunGuarded(const std::string& task) { return RunIndexer({"/t", task}); }

    int tasks = 0;

    // Runs the indexer; a run still going after the tests' wait limit has
    // hung and is killed, which the test reports as a failure.
    int RunIndexer(const std::vector<std::string>& arguments) {
        Process process;
        std::vector<std::string> argv = {"wdIndexerW"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        EXPECT_EQ(process.Start(kIndexer, argv, dir.path()), 0) << kIndexer;
        if (!Ends(process)) ADD_FAILURE() << "the indexer hung on " << argv.back();
        return process.ExitCode();
    }

    // Waits for the process to end, within the tests' wait limit; one that
    // is still running then is killed and false returned.
    static bool Ends(Process& process) {
        if (process.Wait(kLimitMs)) return true;
        process.Terminate(-2);
        process.Wait(kLimitMs);
        return false;
    }
    static constexpr int32_t kLimitMs = static_cast<int32_t>(kPatience.count());

    TempDir dir;
};

TEST_F(WdIndexerWTest, BuildsTheIndexOfATaskAndLogsWhatItSkipped) {
    std::string pdf = dir.write("docs/a.pdf", MakePdf("pdfword", "The Pdf"));
    std::string text = dir.write("docs/b.txt", "textword");
    std::string excluded = dir.write("docs/c.TMP", "tmpword");
    std::string missing = dir.file("docs/gone.txt");
    std::string corrupt = dir.write("docs/bad.pdf", "%PDF-1.7\n\x01\x02 nothing here");
    std::string task = WriteTask({pdf, text, excluded, missing, corrupt}, "*.tmp");
    // The runs of a job share one log: each adds its lines to the end.
    std::string log =
        dir.write("Wendrake_Halyn_Indexer.log", "Index earlier\r\nFiles indexed: 0\r\n");
    ASSERT_EQ(RunIndexer({"/t", task, "/log", log}), ExitCode::kBuilt);

    Xapian::Database db(Index());
    if (!PdfExtractor::IsBuiltIn()) {
        // Built without Poppler: both PDFs are skipped with that reason.
        const std::string reason = PdfExtractor::kNotBuiltInReason;
        EXPECT_EQ(db.get_doccount(), 1u);
        EXPECT_FALSE(db.term_exists("pdfword"));
        EXPECT_TRUE(db.term_exists("textword"));
        EXPECT_FALSE(db.term_exists("tmpword"));
        EXPECT_EQ(TempDir::read(Index() + "/skipped.txt"), pdf + "\t" + reason + "\r\n" + missing +
                                                               "\tfile not found\r\n" + corrupt +
                                                               "\t" + reason + "\r\n");
        EXPECT_EQ(TempDir::read(log),
                  "Index earlier\r\nFiles indexed: 0\r\nIndex " + Index() + "\r\n" + "Skipped " +
                      pdf + ": " + reason + "\r\n" + "Indexed " + text + " (text, 8 bytes)\r\n" +
                      "Excluded " + excluded + "\r\n" + "Skipped " + missing +
                      ": file not found\r\n" + "Skipped " + corrupt + ": " + reason + "\r\n" +
                      "Files indexed: 1\r\nFiles skipped: 3\r\nFiles excluded: 1\r\n" +
                      "Documents: 1\r\nBytes indexed: 8\r\nText bytes: 8\r\n");
        return;
    }
    EXPECT_EQ(db.get_doccount(), 2u);
    ASSERT_TRUE(db.term_exists("pdfword"));
    EXPECT_EQ(db.get_document(*db.postlist_begin("pdfword")).get_value(IndexSchema::kValueTitle),
              "The Pdf");
    EXPECT_TRUE(db.term_exists("textword"));
    EXPECT_FALSE(db.term_exists("tmpword"));
    std::string reason = "not a readable PDF document";
    EXPECT_EQ(TempDir::read(Index() + "/skipped.txt"),
              missing + "\tfile not found\r\n" + corrupt + "\t" + reason + "\r\n");
    EXPECT_EQ(TempDir::read(log),
              "Index earlier\r\nFiles indexed: 0\r\nIndex " + Index() + "\r\n" + "Indexed " + pdf +
                  " (pdf, " + std::to_string(TempDir::read(pdf).size()) + " bytes)\r\n" +
                  "Indexed " + text + " (text, 8 bytes)\r\n" + "Excluded " + excluded + "\r\n" +
                  "Skipped " + missing + ": file not found\r\n" + "Skipped " + corrupt + ": " +
                  reason + "\r\n" +
                  "Files indexed: 2\r\nFiles skipped: 2\r\nFiles excluded: 1\r\nDocuments: 2\r\n" +
                  "Bytes indexed: " + std::to_string(TempDir::read(pdf).size() + 8) +
                  // "pdfword" with the page's line end and the page break,
                  // and the text file's 8 bytes.
                  "\r\nText bytes: 19\r\n");
}

TEST_F(WdIndexerWTest, EngineSettingsInTheHivesDecideWhatIsIndexed) {
    std::string noise = dir.write("lists/noise.dat", "; noise words\r\nthe of\r\nokapi\r\n");
    dir.write("user.reg",
              "Windows Registry Editor Version 5.00\r\n\r\n"
              "[HKEY_CURRENT_USER\\Software\\Wendrake Corp.\\Wendrake\\Settings]\r\n"
              "\"NoiseWordList\"=\"" +
                  noise +
                  "\"\r\n"
                  "\"IndexNumbers\"=dword:00000000\r\n"
                  "\"MaxWordLength\"=dword:00000006\r\n");
    std::string file = dir.write("docs/n.txt", "the okapi of 1984 grazes quietly");
    ASSERT_EQ(RunIndexer({"/t", WriteTask({file})}), ExitCode::kBuilt);
    Xapian::Database db(Index());
    std::vector<std::string> body;
    for (auto it = db.termlist_begin(1); it != db.termlist_end(1); ++it) {
        std::string term = *it;
        if (term[0] >= 'a' && term[0] <= 'z') body.push_back(term);
    }
    // "quietly" is longer than six bytes and is cut to them; the title is the
    // file name "n.txt".
    EXPECT_EQ(body, (std::vector<std::string>{"grazes", "n", "quietl", "txt"}));
    EXPECT_EQ(db.get_metadata(IndexSchema::kMetaStopWords), "the\nof\nokapi\n");
    EXPECT_EQ(db.get_metadata(IndexSchema::kMetaStemLanguage), "none");
}

TEST_F(WdIndexerWTest, EachFailureHasItsOwnExitCode) {
    std::string file = dir.write("docs/a.txt", "word");
    std::string goodTask = WriteTask({file});
    std::string noTable = dir.write("other.xml", "<?xml version=\"1.0\"?>\r\n<Other></Other>\r\n");
    std::string noList =
        dir.write("nolist.WendrakeTask",
                  "<WendrakeIndexTask><Item><IndexName>x</IndexName><IndexPath>" + dir.file("x") +
                      "</IndexPath><Actions>Create Add </Actions>" + "<FileListName>" +
                      dir.file("none.txt") + "</FileListName></Item></WendrakeIndexTask>");
    std::string badFolder = dir.write(
        "badfolder.WendrakeTask",
        "<WendrakeIndexTask><Item><IndexName>x</IndexName><IndexPath>" + dir.file("no/such/x") +
            "</IndexPath><Actions>Create Add </Actions><FileListName>" +
            dir.file("out/case7_list003.txt") + "</FileListName></Item></WendrakeIndexTask>");
    // A list that opens but fails part-way through reading (reading this
    // process's memory file from its start fails with EIO) is no list.
    std::string unreadableList =
        dir.write("unreadable.WendrakeTask",
                  "<WendrakeIndexTask><Item><IndexName>x</IndexName><IndexPath>" + dir.file("u") +
                      "</IndexPath><Actions>Create Add </Actions>" +
                      "<FileListName>/proc/self/mem</FileListName></Item></WendrakeIndexTask>");
    struct Case {
        std::vector<std::string> arguments;
        int code;
    };
    std::vector<Case> cases = {
        {{"/t", unreadableList}, ExitCode::kMissingList},
        {{}, ExitCode::kBadCommandLine},
        {{"/t"}, ExitCode::kBadCommandLine},
        {{"/t", goodTask, "/verbose"}, ExitCode::kBadCommandLine},
        {{"/t", dir.file("missing.WendrakeTask")}, ExitCode::kUnreadableTask},
        {{"/t", noTable}, ExitCode::kUnreadableTask},
        {{"/t", noList}, ExitCode::kMissingList},
        {{"/t", badFolder}, ExitCode::kDatabaseError},
        {{"/T", goodTask}, ExitCode::kBuilt},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.arguments) shown += a + " ";
        EXPECT_EQ(RunIndexer(c.arguments), c.code) << shown;
    }
}

TEST_F(WdIndexerWTest, CloseRequestStopsALongRunAndLeavesAnIndexThatOpens) {
    // 4 MB of text named 200 times: far more work than the test waits for;
    // each file is half a percent of it.
    std::string words;
    while (words.size() < 4 * 1024 * 1024) words += "the quick brown fox jumps over a lazy dog\n";
    std::string big = dir.write("docs/big.txt", words);
    std::string task = WriteTask(std::vector<std::string>(200, big));

    Process process;
    ASSERT_EQ(process.Start(kIndexer, {"wdIndexerW", "/t", task}, dir.path()), 0);
    // Wait until the title shows work under way, then ask the window to close.
    ASSERT_TRUE(Eventually([&] {
        const std::string title = process.WindowTitle();
        return process.HasEnded() || (title.rfind("wdIndexerW - case7003_index (", 0) == 0 &&
                                      title != "wdIndexerW - case7003_index (0%)");
    })) << "no progress in the title: "
        << process.WindowTitle();
    ASSERT_FALSE(process.HasEnded()) << "the run ended before it could be stopped";
    ASSERT_TRUE(process.RequestClose());
    // The stop is taken at the next piece of text, long before the 200 files
    // are done.
    ASSERT_TRUE(Ends(process)) << "still running after the close request";
    EXPECT_EQ(process.ExitCode(), ExitCode::kStopped);
    Xapian::Database db(Index());
    EXPECT_LT(db.get_doccount(), 200u);
    EXPECT_TRUE(TempDir::read(Index() + "/skipped.txt").empty());
}

// The names in a folder, and the permission bits of the folder and of each
// file in it.
std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST_F(WdIndexerWTest, ListsThatAreNoFilesAndFoldersThatAreNoIndexOfOursAreRefused) {
    std::string file = dir.write("docs/a.txt", "word");
    std::string list = dir.write("good.txt", file + "\r\n");
#ifndef _WIN32
    // Windows has no named pipes in its folders, no endless device file and
    // no system folder of the kind: those cases are this system's only.
    std::string fifo = dir.file("fifo");
    Process mkfifo;
    ASSERT_EQ(mkfifo.Start("/usr/bin/mkfifo", {"mkfifo", fifo}, ""), 0);
    ASSERT_TRUE(Ends(mkfifo));
    ASSERT_EQ(mkfifo.ExitCode(), 0);
#endif
    std::string longLine = dir.write("long.txt", file + "\r\n" + std::string(70000, 'a') + "\r\n");
    // A folder of the user's, with a report of its own that must survive.
    std::string mine = dir.file("mine");
    dir.write("mine/letter.txt", "dear");
    dir.write("mine/skipped.txt", "my own notes");
    std::string plainFile = dir.write("plain", "not a folder");
    std::string empty = dir.file("empty");
    std::filesystem::create_directories(empty);
    // A database another program made, and one of ours from before indexes
    // carried their marker file: known by the metadata every run writes.
    std::string foreign = dir.file("foreign");
    Xapian::WritableDatabase(foreign, Xapian::DB_CREATE).close();
    std::string older = dir.file("older");
    {
        Xapian::WritableDatabase db(older, Xapian::DB_CREATE);
        db.set_metadata(IndexSchema::kMetaStemLanguage, "none");
        db.close();
    }
    struct Case {
        const char* label;
        std::string indexPath;
        std::string listPath;
        int code;
    };
    std::vector<Case> cases = {
#ifndef _WIN32
        {"list is a pipe", dir.file("i1"), fifo, ExitCode::kMissingList},
        {"list is a device that never ends", dir.file("i2"), "/dev/zero", ExitCode::kMissingList},
#endif
        {"list has a line no path can have", dir.file("i3"), longLine, ExitCode::kMissingList},
#ifndef _WIN32
        {"index path is a system folder", "/proc/self", list, ExitCode::kNotAnIndex},
#endif
        {"index path is a folder of the user's", mine, list, ExitCode::kNotAnIndex},
        {"index path is a file", plainFile, list, ExitCode::kNotAnIndex},
        {"index path is another program's database", foreign, list, ExitCode::kNotAnIndex},
        {"index path is an index of ours without the marker", older, list, ExitCode::kBuilt},
        {"index path is an empty folder", empty, list, ExitCode::kBuilt},
        {"index path is an index of ours, made again", empty, list, ExitCode::kBuilt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunGuarded(WriteTaskFor(c.indexPath, c.listPath)), c.code) << c.label;
    EXPECT_EQ(Names(mine), (std::set<std::string>{"letter.txt", "skipped.txt"}));
    EXPECT_EQ(TempDir::read(mine + "/skipped.txt"), "my own notes");
    EXPECT_EQ(TempDir::read(plainFile), "not a folder");
    // Nothing of a list that turned out to be no list is indexed.
    EXPECT_EQ(Xapian::Database(dir.file("i3")).get_doccount(), 0u);
    EXPECT_TRUE(Xapian::Database(empty).term_exists("word"));
    EXPECT_TRUE(Xapian::Database(older).term_exists("word"));
    EXPECT_EQ(Xapian::Database(foreign).get_doccount(), 0u);
    EXPECT_FALSE(std::filesystem::exists(foreign + "/halyn-index.txt"));
}

TEST_F(WdIndexerWTest, IndexesAreTheOwnersAloneUnlessTheSettingSharesThem) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows files have no owner, group and other permission bits: an index "
                    "is private through the access list of the user's profile";
#endif
    using std::filesystem::perms;
    std::string file = dir.write("docs/a.txt", "secretword");
    // A mask that would let everyone read what is created.
    unsigned previous = FileSystem::SetCreationMask(022);
    struct Case {
        const char* label;
        const char* hive;
        perms folder;
        perms files;
    };
    const char* shared =
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Wendrake Corp.\\Wendrake\\Settings]\r\n"
        "\"IndexesReadableByAll\"=dword:00000001\r\n";
    std::vector<Case> cases = {
        {"by default", "", perms::owner_all, perms::owner_read | perms::owner_write},
        {"shared by the setting", shared, perms::all & ~(perms::group_write | perms::others_write),
         perms::owner_read | perms::owner_write | perms::group_read | perms::others_read},
    };
    for (const Case& c : cases) {
        dir.write("user.reg", c.hive);
        std::filesystem::remove_all(Index());
        ASSERT_EQ(RunIndexer({"/t", WriteTask({file})}), ExitCode::kBuilt) << c.label;
        EXPECT_EQ(std::filesystem::status(Index()).permissions(), c.folder) << c.label;
        for (const std::string& name : Names(Index()))
            EXPECT_EQ(std::filesystem::status(Index() + "/" + name).permissions(), c.files)
                << c.label << ": " << name;
    }
    // An index folder made open by an earlier run is narrowed when rebuilt.
    dir.write("user.reg", "");
    ASSERT_EQ(RunIndexer({"/t", WriteTask({file})}), ExitCode::kBuilt);
    EXPECT_EQ(std::filesystem::status(Index()).permissions(), perms::owner_all);
    FileSystem::SetCreationMask(previous);
}

TEST_F(WdIndexerWTest, AKilledRunLeavesNoPartOfItsReportBehind) {
    std::string words;
    while (words.size() < 4 * 1024 * 1024) words += "the quick brown fox jumps over a lazy dog\n";
    std::string big = dir.write("docs/big.txt", words);
    std::vector<std::string> files(200, big);
    files.push_back(dir.file("docs/missing.txt"));
    std::string task = WriteTask(files);
    Process process;
    ASSERT_EQ(process.Start(kIndexer, {"wdIndexerW", "/t", task}, dir.path()), 0);
    // Once the title shows work under way, the report is being written.
    ASSERT_TRUE(Eventually([&] {
        const std::string title = process.WindowTitle();
        return process.HasEnded() ||
               (!title.empty() && title != "wdIndexerW - case7003_index (0%)");
    })) << "no progress in the title: "
        << process.WindowTitle();
    ASSERT_FALSE(process.HasEnded()) << "the run ended before it could be killed";
    ASSERT_TRUE(process.Terminate(137));
    ASSERT_TRUE(Ends(process));
    for (const std::string& name : Names(Index())) {
#ifdef _WIN32
        // Windows has no files without a name: a killed writer leaves its
        // named temporary file, never the report, for the next run to clear.
        const bool temporary =
            name.rfind(std::string("skipped.txt") + ReplacementFile::kTemporaryMark, 0) == 0;
#else
        const bool temporary = false;
#endif
        if (!temporary) {
            EXPECT_EQ(name.rfind("skipped.txt", 0), std::string::npos) << name;
        }
    }

    // What a killed run may have left of a report, by either way of writing
    // it, is cleared by the next run of the index.
    dir.write("out/case7003_index/skipped.txt.tmp", "partial");
    dir.write("out/case7003_index/skipped.txt.tmp-999-0", "partial");
    ASSERT_EQ(RunIndexer({"/t", WriteTask({dir.file("docs/missing.txt")})}), ExitCode::kBuilt);
    std::set<std::string> names = Names(Index());
    EXPECT_EQ(names.count("skipped.txt"), 1u);
    for (const std::string& name : names)
        EXPECT_EQ(name.rfind("skipped.txt.tmp", 0), std::string::npos) << name;
}

TEST_F(WdIndexerWTest, AFileSystemThatFillsUpEndsInTheDatabaseErrorAndLeavesNoTemporaryReport) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no per-process limit on the size of the files a program writes";
#endif
    std::string words;
    while (words.size() < 2 * 1024 * 1024) words += "alpha beta gamma delta epsilon zeta eta\n";
    std::vector<std::string> files;
    for (int i = 0; i < 4; ++i)
        files.push_back(
            dir.write("docs/f" + std::to_string(i) + ".txt", words + std::to_string(i)));
    files.push_back(dir.file("docs/missing.txt"));
    std::string task = WriteTask(files);
    // Files may not grow beyond the limit: writes fail as on a full disk
    // (the signal a write past the limit raises is ignored, as a shell
    // passes on an ignored signal to what it runs).
    for (const char* limit : {"4096", "16384", "65536", "131072"}) {
        std::filesystem::remove_all(Index());
        Process process;
        std::string command = "trap '' XFSZ; exec /usr/bin/prlimit --fsize=" + std::string(limit) +
                              " '" + kIndexer + "' /t '" + task + "'";
        ASSERT_EQ(process.Start("/bin/sh", {"sh", "-c", command}, dir.path()), 0);
        ASSERT_TRUE(Ends(process)) << limit;
        EXPECT_EQ(process.ExitCode(), ExitCode::kDatabaseError) << limit;
        for (const std::string& name : Names(Index()))
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << limit << ": " << name;
    }
}

}  // namespace
