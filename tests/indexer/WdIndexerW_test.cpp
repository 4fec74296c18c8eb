// The wdIndexerW program as the job runs it: a task file, an exit code, a
// window whose title shows the progress, and a close request.
#include <gtest/gtest.h>
#include <xapian.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "indexer/ExitCode.h"
#include "indexer/IndexSchema.h"
#include "indexing/CIndexTaskTable.h"
#include "platform/Process.h"
#include "tests/indexer/TestDocuments.h"
#include "tests/support/TempDir.h"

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

    int RunIndexer(const std::vector<std::string>& arguments) {
        Process process;
        std::vector<std::string> argv = {"wdIndexerW"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        EXPECT_EQ(process.Start(kIndexer, argv, dir.path()), 0) << kIndexer;
        process.Wait(-1);
        return process.ExitCode();
    }

    TempDir dir;
};

TEST_F(WdIndexerWTest, BuildsTheIndexOfATaskAndLogsWhatItSkipped) {
    std::string pdf = dir.write("docs/a.pdf", MakePdf("pdfword", "The Pdf"));
    std::string text = dir.write("docs/b.txt", "textword");
    std::string excluded = dir.write("docs/c.TMP", "tmpword");
    std::string missing = dir.file("docs/gone.txt");
    std::string corrupt = dir.write("docs/bad.pdf", "%PDF-1.7\n\x01\x02 nothing here");
    std::string task = WriteTask({pdf, text, excluded, missing, corrupt}, "*.tmp");
    std::string log = dir.file("Wendrake_Halyn_Indexer.log");
    ASSERT_EQ(RunIndexer({"/t", task, "/log", log}), ExitCode::kBuilt);

    Xapian::Database db(Index());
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
              "Index " + Index() + "\r\n" + "Indexed " + pdf + " (pdf, " +
                  std::to_string(TempDir::read(pdf).size()) + " bytes)\r\n" + "Indexed " + text +
                  " (text, 8 bytes)\r\n" + "Excluded " + excluded + "\r\n" + "Skipped " + missing +
                  ": file not found\r\n" + "Skipped " + corrupt + ": " + reason + "\r\n" +
                  "Files indexed: 2\r\nFiles skipped: 2\r\nFiles excluded: 1\r\nDocuments: 2\r\n" +
                  "Bytes indexed: " + std::to_string(TempDir::read(pdf).size() + 8) +
                  "\r\nText bytes: 18\r\n");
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
    // "quietly" is longer than six bytes; the title is the file name "n.txt".
    EXPECT_EQ(body, (std::vector<std::string>{"grazes", "n", "txt"}));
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
    std::string title;
    while (!process.HasEnded()) {
        title = process.WindowTitle();
        if (title.rfind("wdIndexerW - case7003_index (", 0) == 0 &&
            title != "wdIndexerW - case7003_index (0%)")
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(process.HasEnded()) << "the run ended before it could be stopped";
    ASSERT_TRUE(process.RequestClose());
    // The stop is taken at the next piece of text: well within a second.
    ASSERT_TRUE(process.Wait(2000)) << "still running after the close request";
    EXPECT_EQ(process.ExitCode(), ExitCode::kStopped);
    Xapian::Database db(Index());
    EXPECT_LT(db.get_doccount(), 200u);
    EXPECT_TRUE(TempDir::read(Index() + "/skipped.txt").empty());
}

}  // namespace
