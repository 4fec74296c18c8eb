// halyn tried as a user would: the real program, the real wdIndexerW beside
// it, real files in a temporary folder and test hive files.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "cli/JsonText.h"
#include "tests/support/ChildRun.h"
#include "tests/support/Eventually.h"
#include "tests/support/TempDir.h"

namespace {

// Runs the built program from the folder named by HALYN_BIN_DIR, which the build supplies.
const std::string kHalyn = HALYN_BIN_DIR "/halyn";

// Each test gets two temporary folders. One holds the hive files and the data and config folders,
// which the child finds through the environment; the other holds its source files and output.
class HalynCliTest : public ::testing::Test {
  protected:
    // Points the child at the test's own hives and XDG folders. Overwriting on every SetUp also
    // replaces any value an earlier test left changed, such as the XDG_DATA_HOME that the logging
    // test points at a file.
    void SetUp() override {
        setenv("WENDRAKE_USER_HIVE", hives_.file("user.reg").c_str(), 1);
        setenv("WENDRAKE_MACHINE_HIVE", hives_.file("machine.reg").c_str(), 1);
        setenv("XDG_DATA_HOME", hives_.file("data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", hives_.file("config").c_str(), 1);
    }

    struct Result {
        int code;
        std::string out, err;
    };
    // Runs the program to its end and returns its exit code together with all it wrote to standard
    // output and error. A child that does not start fails the current test.
    Result Halyn(const std::vector<std::string>& args) {
        ChildRun child(kHalyn, args, hives_);
        EXPECT_TRUE(child.Started());
        int code = child.Wait();
        return {code, child.Out(), child.Err()};
    }

    TempDir hives_;
    TempDir work_;
};

// Counts regular files anywhere under the folder, or 0 if the folder does not exist. Tests use
// this to show that nothing was written.
size_t FilesIn(const std::string& folder) {
    if (!std::filesystem::exists(folder)) return 0;
    size_t n = 0;
    for (auto& e : std::filesystem::recursive_directory_iterator(folder)) n += e.is_regular_file();
    return n;
}

}  // namespace

// Each case is a command line that must be refused with exit code 2 and a given message on
// standard error. Argument errors are refused without saving settings, while folder and entry
// errors come after the settings are saved.
TEST_F(HalynCliTest, RefusesBadInputWithExitCode2AndWritesNothingButTheSettings) {
    work_.write("src/a.txt", "alpha");
    work_.write("afile", "not a folder");
    const std::string src = work_.file("src");
    const std::string out = work_.file("out");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* message;  // expected in standard error
        bool savesSettings;
    };
    // --mb must be an integer from 1 to 4000; --jobs is refused at 0 and at 257. The path
    // no/such/place has two missing levels, and the loop checks that not even "no" gets made.
    const std::vector<Case> cases = {
        {"unknown option", {"index", "--colection", "c"}, "colection", false},
        {"missing value", {"index", "--output"}, "--output", false},
        {"no command", {}, "subcommand", false},
        {"mb 0",
         {"index", "--collection", "c", "--output", out, "--folder", src, "--mb", "0"},
         "between 1 and 4000",
         false},
        {"mb 4001",
         {"index", "--collection", "c", "--output", out, "--folder", src, "--mb", "4001"},
         "between 1 and 4000",
         false},
        {"mb ten",
         {"index", "--collection", "c", "--output", out, "--folder", src, "--mb", "ten"},
         "positive integer",
         false},
        {"jobs 0",
         {"index", "--collection", "c", "--output", out, "--folder", src, "--jobs", "0"},
         "--jobs",
         false},
        {"jobs 257",
         {"index", "--collection", "c", "--output", out, "--folder", src, "--jobs", "257"},
         "--jobs",
         false},
        {"no folders",
         {"index", "--collection", "c", "--output", out},
         "No folders selected to index.",
         true},
        {"no output",
         {"index", "--collection", "c", "--folder", src},
         "Please select a folder to use for the indexes",
         true},
        {"output is a file",
         {"index", "--collection", "c", "--output", work_.file("afile"), "--folder", src},
         "(The folder you entered could not be created.)",
         true},
        {"output cannot be created",
         {"index", "--collection", "c", "--output", work_.file("no/such/place"), "--folder", src},
         "(The folder you entered could not be created.)",
         true},
        {"entry missing",
         {"index", "--collection", "c", "--output", out, "--folder", work_.file("missing<+>")},
         "no such file or folder",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Deleting the user hive before each run lets the last check show whether that run wrote
        // the settings.
        std::filesystem::remove(hives_.file("user.reg"));
        Result r = Halyn(c.args);
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(FilesIn(out), 0u);
        EXPECT_FALSE(std::filesystem::exists(work_.file("no")));
        EXPECT_EQ(std::filesystem::exists(hives_.file("user.reg")), c.savesSettings);
    }
}

// Builds a collection in parts and kills the program without warning partway through. It then runs
// the same command again and checks that the run resumes where the saved state says and that each
// index finds a word only its own files hold.
TEST_F(HalynCliTest, IndexesResumesAfterKillAndFindsAWordOfEveryIndex) {
    // About 3,000 files of 2 kB: with 1 MB per index, six indexes.
    const int kFiles = 3000;
    // Files go 100 to a folder, d0 to d29, and each holds one word of its own. File 1234, for
    // example, lies in d12 and holds uniq1234word, so a search for that word points at exactly one
    // file.
    for (int i = 0; i < kFiles; ++i) {
        std::string word = "uniq" + std::to_string(i) + "word";
        std::string text = "Document " + std::to_string(i) + " holds " + word + ".\n";
        while (text.size() < 2000) text += "filler text about nothing in particular. ";
        work_.write("src/d" + std::to_string(i / 100) + "/f" + std::to_string(i) + ".txt", text);
    }
    const std::string out = work_.file("out");
    // --mb 1 limits each index to about 1 MB, and <+> after the folder takes its subfolders too.
    const std::vector<std::string> args = {"index",
                                           "--collection",
                                           "case",
                                           "--output",
                                           out,
                                           "--folder",
                                           work_.file("src") + "<+>",
                                           "--mb",
                                           "1"};

    {
        ChildRun first(kHalyn, args, hives_);
        ASSERT_TRUE(first.Started());
        // Kill it outright while the third index is being built.
        ASSERT_TRUE(Eventually([&] {
            // Lists are numbered from 000, so the task file for list 002 means the third index is
            // under way.
            return std::filesystem::exists(out + "/case_list002.WendrakeTask");
        })) << "the third index was never started: "
            << first.Err();
        first.Signal(SIGKILL);
        // Wait is expected to report a death by signal as 128 plus the signal number.
        EXPECT_EQ(first.Wait(), 128 + SIGKILL);
    }
    Result status = Halyn({"status", "--collection", "case", "--output", out, "--json"});
    EXPECT_EQ(status.code, 0);
    // The state names the index that was being built (or, on a machine slow
    // enough to let it finish before the kill landed, the one after it).
    const bool atThird = status.out.find("\"nextIndex\": 2,") != std::string::npos;
    // nextIndex counts from 0 while the resume message counts from 1, so a state of 2 is announced
    // as index 3.
    EXPECT_TRUE(atThird || status.out.find("\"nextIndex\": 3,") != std::string::npos) << status.out;

    Result second = Halyn(args);
    ASSERT_EQ(second.code, 0) << second.out << second.err;
    EXPECT_NE(second.out.find(atThird ? "Resuming at index 3 of" : "Resuming at index 4 of"),
              std::string::npos)
        << second.out;
    EXPECT_NE(second.out.find("Indexing Complete"), std::string::npos) << second.out;

    // One word from a file of every list is found, in the right index.
    int lists = 0;
    // List numbers are padded to three digits: "00" before 0 to 9 and "0" before 10 and up. The
    // loop stops at the first list that is missing.
    for (; std::filesystem::exists(out + "/case_list" + (lists < 10 ? "00" : "0") +
                                   std::to_string(lists) + ".txt");
         ++lists) {
        std::string name = std::string(lists < 10 ? "00" : "0") + std::to_string(lists);
        std::string list = TempDir::read(out + "/case_list" + name + ".txt");
        // The first line of a list is one file's path, ending in /fN.txt. Taking what follows the
        // last "/f" and dropping the four characters of ".txt" gives N; ".../d12/f1234.txt" gives
        // 1234, and the search is for uniq1234word.
        std::string path = list.substr(0, list.find("\r\n"));
        std::string number = path.substr(path.rfind("/f") + 2);
        number.resize(number.size() - 4);
        Result hit = Halyn({"search", out + "/case_lib.ilb", "uniq" + number + "word", "--json"});
        EXPECT_EQ(hit.code, 0) << hit.err;
        EXPECT_NE(hit.out.find("\"path\": \"" + path + "\""), std::string::npos) << hit.out;
        // The hit must come from the index built for that list, for example case002_index for list
        // 002.
        EXPECT_NE(hit.out.find("\"index\": \"case" + name + "_index\""), std::string::npos)
            << hit.out;
    }
    // About 6 MB of text at 1 MB per index must give at least five lists.
    EXPECT_GE(lists, 5);
}

// A SIGTERM sent once the first index is under way must end the run with code 130 and a
// cancellation message on standard error.
TEST_F(HalynCliTest, SigtermRunsTheStopProtocol) {
    for (int i = 0; i < 2000; ++i) {
        std::string text = "Document " + std::to_string(i) + "\n";
        while (text.size() < 2000) text += "words to index for a while. ";
        work_.write("src/f" + std::to_string(i) + ".txt", text);
    }
    const std::string out = work_.file("out");
    ChildRun run(
        kHalyn,
        {"index", "--collection", "c", "--output", out, "--folder", work_.file("src"), "--mb", "1"},
        hives_);
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(Eventually([&] {
        return std::filesystem::exists(out + "/c_list000.WendrakeTask");
    })) << "no index was started: "
        << run.Err();
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 130) << run.Out() << run.Err();
    EXPECT_NE(run.Err().find("Indexing cancelled"), std::string::npos) << run.Err();
    // The library is written after a stop too, naming every index.
    EXPECT_TRUE(std::filesystem::exists(out + "/c_lib.ilb"));
}

// The child inherits the test's current folder, so the relative paths are taken from work_. The
// folder is restored before any assertion, so a failure cannot leave later tests in the wrong
// place.
TEST_F(HalynCliTest, RelativePathsAreTakenFromTheCurrentFolder) {
    work_.write("src/sub/a.txt", "alpha bravo relativeword charlie\n");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(work_.path());
    Result r = Halyn({"index", "--collection", "c", "--output", "out", "--folder", "src<+>"});
    std::filesystem::current_path(before);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    // The list and the library hold absolute paths, so the relative input was resolved before it
    // was saved. A list ends each path with CRLF.
    EXPECT_EQ(TempDir::read(work_.file("out/c_list000.txt")), work_.file("src/sub/a.txt") + "\r\n");
    EXPECT_NE(TempDir::read(work_.file("out/c_lib.ilb")).find(work_.file("out/c000_index")),
              std::string::npos);
    Result hit = Halyn({"search", work_.file("out/c_lib.ilb"), "relativeword", "--json"});
    EXPECT_EQ(hit.code, 0) << hit.err;
    EXPECT_NE(hit.out.find("\"path\": \"" + work_.file("src/sub/a.txt") + "\""), std::string::npos)
        << hit.out;
}

// Status with no state file says "not started". With NextIndex 3 of 10 it reports 30 percent done,
// and it passes on a byte count above 2^32 unchanged. Reset writes NextIndex -1, and a reset in a
// folder that does not exist is refused with 2.
TEST_F(HalynCliTest, StatusAndResetOfACollection) {
    const std::string out = work_.file("out");
    std::filesystem::create_directory(out);
    Result none = Halyn({"status", "--collection", "c", "--output", out});
    EXPECT_EQ(none.code, 0);
    EXPECT_NE(none.out.find("not started"), std::string::npos) << none.out;
    work_.write("out/c_state.xml",
                "<ZerivozaRedadedState><NextIndex>3</NextIndex><IndexCount>10</IndexCount>"
                "<Bytes>6000000000</Bytes></ZerivozaRedadedState>");
    Result partly = Halyn({"status", "--collection", "c", "--output", out, "--json"});
    EXPECT_NE(partly.out.find("\"nextIndex\": 3, \"indexCount\": 10, \"percentDone\": 30"),
              std::string::npos)
        << partly.out;
    EXPECT_NE(partly.out.find("\"bytes\": 6000000000"), std::string::npos) << partly.out;
    Result reset = Halyn({"reset", "--collection", "c", "--output", out});
    EXPECT_EQ(reset.code, 0) << reset.err;
    EXPECT_NE(TempDir::read(out + "/c_state.xml").find("<NextIndex>-1</NextIndex>"),
              std::string::npos);
    EXPECT_EQ(Halyn({"reset", "--collection", "c", "--output", work_.file("nowhere")}).code, 2);
}

TEST_F(HalynCliTest, CountsAreGroupedWithTheThousandsSeparatorOfTheUsersLocale) {
    // A German locale of the test's own, compiled from the system's locale
    // sources: its numbers are grouped with a period.
    const std::string locales = hives_.file("locales");
    std::filesystem::create_directories(locales);
    // localedef compiles the German locale into the test's folder, and LOCPATH directs the child's
    // C library there, so no installed German locale is needed.
    ChildRun make("/usr/bin/localedef", {"-i", "de_DE", "-f", "UTF-8", locales + "/de_DE.UTF-8"},
                  hives_);
    ASSERT_EQ(make.Wait(), 0) << make.Err();
    work_.write("out/big_state.xml",
                "<ZerivozaRedadedState><NextIndex>1</NextIndex><IndexCount>4</IndexCount>"
                "<FileCount>1234567</FileCount><FolderCount>3</FolderCount><Bytes>5</Bytes>"
                "<Elapsed>0</Elapsed></ZerivozaRedadedState>");
    setenv("LOCPATH", locales.c_str(), 1);
    // Both runs happen before any check, and the variables are unset right after, so a failed
    // check cannot leave the locale set for later tests.
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    Result german = Halyn({"status", "--collection", "big", "--output", work_.file("out")});
    unsetenv("LOCPATH");
    // A locale that gives no separator falls back to the comma.
    setenv("LC_ALL", "C", 1);
    Result plain = Halyn({"status", "--collection", "big", "--output", work_.file("out")});
    unsetenv("LC_ALL");
    EXPECT_EQ(german.code, 0) << german.err;
    // The label is padded to a fixed width, so the count starts in the same column on every line.
    EXPECT_NE(german.out.find("Files:       1.234.567\n"), std::string::npos) << german.out;
    EXPECT_NE(plain.out.find("Files:       1,234,567\n"), std::string::npos) << plain.out;
}

// A running job holds the collection through the lock file beside its state, c_state.xml.lock. Any
// other index or reset of the same collection is refused with 2 for as long as that job runs.
TEST_F(HalynCliTest, OneJobPerCollectionAtATime) {
    for (int i = 0; i < 2000; ++i) {
        std::string text = "Document " + std::to_string(i) + "\n";
        while (text.size() < 2000) text += "words to index for a while. ";
        work_.write("src/f" + std::to_string(i) + ".txt", text);
    }
    work_.write("other/o.txt", "otherword\n");
    const std::string out = work_.file("out");
    ChildRun first(
        kHalyn,
        {"index", "--collection", "c", "--output", out, "--folder", work_.file("src"), "--mb", "1"},
        hives_);
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(Eventually([&] {
        return std::filesystem::exists(out + "/c_list000.WendrakeTask");
    })) << "no index was started: "
        << first.Err();
    // A second job on the same collection, and a reset of it, are refused
    // while the first runs; its lists stay as the first wrote them.
    const std::string lists = TempDir::read(out + "/c_list000.txt");
    Result second =
        Halyn({"index", "--collection", "c", "--output", out, "--folder", work_.file("other")});
    EXPECT_EQ(second.code, 2) << second.out << second.err;
    EXPECT_NE(second.err.find("Another indexing job is working on this collection"),
              std::string::npos)
        << second.err;
    // The refusal names the lock file's full path, so the user can tell which collection is held.
    EXPECT_NE(second.err.find(out + "/c_state.xml.lock"), std::string::npos) << second.err;
    EXPECT_EQ(Halyn({"reset", "--collection", "c", "--output", out}).code, 2);
    EXPECT_EQ(TempDir::read(out + "/c_list000.txt"), lists);
    first.Signal(SIGTERM);
    // The stopped job ends with the same code 130 as any stop.
    EXPECT_EQ(first.Wait(), 130) << first.Err();
    // Once it has stopped, the collection is free (started afresh: the
    // first job may have built an index before it stopped).
    Result after = Halyn({"index", "--collection", "c", "--output", out, "--folder",
                          work_.file("other"), "--restart"});
    // --restart is given because the stopped job may have left a state that this other folder
    // would not match.
    EXPECT_EQ(after.code, 0) << after.out << after.err;
}

// After a complete run over folder a, the state is rewritten so the next run would resume at index
// 1 of 2. Each changed input must then be refused with 2, naming what differs and pointing to
// --restart, and the state must be left as it was.
TEST_F(HalynCliTest, AResumeWithOtherInputsSaysWhatDiffersAndRestartStartsAfresh) {
    work_.write("a/a.txt", "alphaword\n");
    work_.write("b/b.txt", "bravoword\n");
    const std::string out = work_.file("out");
    auto index = [&](const std::string& folder, std::vector<std::string> more) {
        std::vector<std::string> args = {"index",    "--collection",    "c", "--output", out,
                                         "--folder", work_.file(folder)};
        args.insert(args.end(), more.begin(), more.end());
        return Halyn(args);
    };
    ASSERT_EQ(index("a", {}).code, 0);
    // As if stopped after the first of two indexes.
    work_.write("out/c_state.xml",
                "<ZerivozaRedadedState><NextIndex>1</NextIndex><IndexCount>2</IndexCount>"
                "</ZerivozaRedadedState>");
    struct Case {
        const char* name;
        std::string folder;
        std::vector<std::string> more;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"other folder", "b", {}, "the folders to index differ"},
        {"other size", "a", {"--mb", "7"}, "the size per index (bytes) differ"},
        {"other filter", "a", {"--include", "*.doc"}, "the filename filters differ"},
        {"other exclude", "a", {"--exclude", "*.txt"}, "the exclude filters differ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result r = index(c.folder, c.more);
        EXPECT_EQ(r.code, 2) << r.out << r.err;
        EXPECT_EQ(r.out.find("Resuming"), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("--restart"), std::string::npos) << r.err;
        EXPECT_NE(TempDir::read(out + "/c_state.xml").find("<NextIndex>1</NextIndex>"),
                  std::string::npos);
    }
    // --restart drops the old state: the new library finds b's word and no longer finds a's.
    Result restarted = index("b", {"--restart"});
    ASSERT_EQ(restarted.code, 0) << restarted.out << restarted.err;
    EXPECT_EQ(restarted.out.find("Resuming"), std::string::npos) << restarted.out;
    Result bravo = Halyn({"search", out + "/c_lib.ilb", "bravoword", "--json"});
    EXPECT_NE(bravo.out.find(work_.file("b/b.txt")), std::string::npos) << bravo.out;
    Result alpha = Halyn({"search", out + "/c_lib.ilb", "alphaword", "--json"});
    EXPECT_EQ(alpha.out.find(work_.file("a/a.txt")), std::string::npos) << alpha.out;
}

// A folder standing where the library file belongs makes writing the library fail. That is exit
// code 1, a failed run, unlike the 2 of refused input, and no completion is announced.
TEST_F(HalynCliTest, ALibraryThatCannotBeWrittenEndsInFailure) {
    work_.write("src/a.txt", "alpha\n");
    const std::string out = work_.file("out");
    std::filesystem::create_directories(out + "/c_lib.ilb");
    Result r =
        Halyn({"index", "--collection", "c", "--output", out, "--folder", work_.file("src")});
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_EQ(r.out.find("Indexing Complete"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("Could not write the index library " + out + "/c_lib.ilb"),
              std::string::npos)
        << r.err;
}

TEST_F(HalynCliTest, StatusOfAStateOutOfBoundsShowsNoState) {
    const std::string out = work_.file("out");
    // Each pair is a next index and an index count that cannot go together: a count of two
    // billion, a negative next index, and a next index past the count.
    const char* states[][2] = {{"1", "2000000000"}, {"-9", "9"}, {"10", "9"}};
    for (const auto& state : states) {
        SCOPED_TRACE(std::string(state[0]) + " of " + state[1]);
        work_.write("out/c_state.xml", std::string("<ZerivozaRedadedState><NextIndex>") + state[0] +
                                           "</NextIndex><IndexCount>" + state[1] +
                                           "</IndexCount></ZerivozaRedadedState>");
        Result r = Halyn({"status", "--collection", "c", "--output", out});
        EXPECT_EQ(r.code, 0) << r.err;
        // The state is reported as out of bounds and treated as not started, with progress at
        // 0.0%.
        EXPECT_NE(r.out.find("(out of bounds, not used)"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("State:       not started\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Progress:     0.0%\n"), std::string::npos) << r.out;
    }
}

// These hives set no private folder, so both logs go under the data folder's wendrake folder, not
// the working folder or the program's folder. The indexer log beside the program is deleted first,
// so that its absence at the end has meaning.
TEST_F(HalynCliTest, LogsWithoutAPrivateFolderGoToTheUsersDataFolder) {
    work_.write("src/a.txt", "alpha\n");
    const std::string indexerLogBeside = std::string(HALYN_BIN_DIR) + "/Wendrake_Halyn_Indexer.log";
    std::filesystem::remove(indexerLogBeside);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(work_.path());
    Result r = Halyn({"index", "--collection", "c", "--output", work_.file("out"), "--folder",
                      work_.file("src"), "--log"});
    std::filesystem::current_path(before);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const std::string folder = hives_.file("data/wendrake");
    EXPECT_NE(r.out.find("Diagnostic log: " + folder + "/Wendrake_Halyn.log"), std::string::npos)
        << r.out;
    EXPECT_NE(TempDir::read(folder + "/Wendrake_Halyn.log").find("Collection name:   c\r\n"),
              std::string::npos);
    EXPECT_NE(TempDir::read(folder + "/Wendrake_Halyn_Indexer.log").find(work_.file("src/a.txt")),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(work_.file("Wendrake_Halyn.log")));
    EXPECT_FALSE(std::filesystem::exists(indexerLogBeside));

    // Where the log cannot be written, the job does not run without it.
    setenv("XDG_DATA_HOME", work_.file("src/a.txt").c_str(), 1);
    // XDG_DATA_HOME now names a file, so the log folder cannot be made under it. The next test's
    // SetUp sets the variable again.
    Result blocked = Halyn({"index", "--collection", "d", "--output", work_.file("out"), "--folder",
                            work_.file("src"), "--log"});
    EXPECT_EQ(blocked.code, 1) << blocked.out << blocked.err;
    EXPECT_NE(blocked.err.find("Cannot write the diagnostic log"), std::string::npos)
        << blocked.err;
    // The refusal comes before any list is written.
    EXPECT_FALSE(std::filesystem::exists(work_.file("out/d_list000.txt")));
}

TEST_F(HalynCliTest, AStopSentAtStartUpIsAStop) {
    work_.write("src/a.txt", "alpha\n");
    const std::string out = work_.file("out");
    // Sent while the signal is still blocked, as before the program can
    // have set up its handler: it must be seen as the stop it is.
    sigset_t term, old;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    // pthread_sigmask changes only this thread's mask. A child started from this thread inherits
    // the mask, so it begins with SIGTERM blocked; the mask is restored right after the start.
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &term, &old), 0);
    ChildRun run(kHalyn,
                 {"index", "--collection", "c", "--output", out, "--folder", work_.file("src")},
                 hives_);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    ASSERT_TRUE(run.Started());
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 130) << run.Out() << run.Err();
    EXPECT_NE(run.Err().find("Indexing cancelled"), std::string::npos) << run.Err();
    // Neither a list nor the library may exist, since the stop is seen before any work begins.
    EXPECT_FALSE(std::filesystem::exists(out + "/c_list000.txt"));
    EXPECT_FALSE(std::filesystem::exists(out + "/c_lib.ilb"));
}

// An empty file and a named pipe each give nothing to index. Each is refused with 2 and a message
// quoting the entry, before any output is written.
TEST_F(HalynCliTest, AnEntryOfWhichNothingCanBeIndexedIsRefused) {
    const std::string empty = work_.write("src/empty.txt", "");
    const std::string fifo = work_.file("src/pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string out = work_.file("out");
    for (const std::string& entry : {empty, fifo}) {
        SCOPED_TRACE(entry);
        Result r = Halyn({"index", "--collection", "c", "--output", out, "--folder", entry});
        EXPECT_EQ(r.code, 2) << r.out << r.err;
        EXPECT_NE(r.err.find("\"" + entry + "\" is "), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("Indexing Complete"), std::string::npos) << r.out;
        EXPECT_EQ(FilesIn(out), 0u);
    }
}

TEST_F(HalynCliTest, OddNamesAreReportedKeptByteForByteAndPrintedSafely) {
    // Two names alike but for a byte that is not UTF-8, one that would drive
    // a terminal, one a file list cannot hold, and a link out of the folder.
    const std::string twinA = work_.write("src/twin\xff.txt", "oddnameword one\n");
    const std::string twinB = work_.write("src/twin\xfe.txt", "oddnameword two\n");
    const std::string bell = work_.write("src/\x1b]0;owned\x07.txt", "oddnameword three\n");
    work_.write("src/line\nbreak.txt", "oddnameword four\n");
    work_.write("secret/s.txt", "oddnameword secret\n");
    // The link points outside src, so the walk reports it and does not follow it; the word in the
    // file it points to must not be found.
    std::filesystem::create_symlink(work_.file("secret/s.txt"), work_.file("src/to-secret.txt"));
    const std::string out = work_.file("out");
    Result run = Halyn(
        {"index", "--collection", "c", "--output", out, "--folder", work_.file("src") + "<+>"});
    ASSERT_EQ(run.code, 0) << run.out << run.err;

    // The walk's own omissions, in the collection's report.
    const std::string report = out + "/c_skipped.txt";
    std::string lines = TempDir::read(report);
    // The report writes the line break in the name as \x0A, then a tab, the reason and CRLF.
    EXPECT_NE(lines.find(work_.file("src/line\\x0Abreak.txt") +
                         "\tname holds a line break, which a file list cannot hold\r\n"),
              std::string::npos)
        << lines;
    EXPECT_NE(lines.find(work_.file("src/to-secret.txt") +
                         "\tlink to a file outside the folders to index, not followed\r\n"),
              std::string::npos)
        << lines;
    Result json = Halyn({"status", "--collection", "c", "--output", out, "--json"});
    // Status counts the two names the walk left out, names the report and shows no files skipped
    // by the indexer.
    EXPECT_NE(json.out.find("\"leftOutByWalk\": 2, \"leftOutReport\": " + JsonText::Quote(report) +
                            ", \"skippedByIndexer\": 0}"),
              std::string::npos)
        << json.out;
    Result text = Halyn({"status", "--collection", "c", "--output", out});
    EXPECT_NE(text.out.find("Left out:    2 by the walk, listed in " + report + "\n"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("Skipped:     0 by the indexer\n"), std::string::npos) << text.out;

    // JSON names each file exactly; the twins differ.
    Result found = Halyn({"search", out + "/c_lib.ilb", "oddnameword", "--json"});
    ASSERT_EQ(found.code, 0) << found.err;
    for (const std::string& path : {twinA, twinB, bell}) {
        // JSON gives each path twice: quoted, and as the base64 of its raw bytes, which keeps the
        // exact bytes of a name that is not UTF-8.
        EXPECT_NE(found.out.find("\"path\": " + JsonText::Quote(path) + ", \"pathBase64\": \"" +
                                 JsonText::Base64(path) + "\""),
                  std::string::npos)
            << found.out;
    }
    EXPECT_NE(found.out.find("twin\\udcff.txt"), std::string::npos) << found.out;
    EXPECT_NE(found.out.find("twin\\udcfe.txt"), std::string::npos) << found.out;
    EXPECT_EQ(found.out.find("\\ufffd"), std::string::npos) << found.out;
    EXPECT_EQ(found.out.find("secret"), std::string::npos) << found.out;

    // Printed as text, no name reaches the terminal raw.
    Result shown = Halyn({"search", out + "/c_lib.ilb", "oddnameword"});
    ASSERT_EQ(shown.code, 0) << shown.err;
    // As text, those bytes and the control bytes are written as \x escapes. The last check shows
    // that none of the raw bytes reaches standard output.
    EXPECT_NE(shown.out.find("twin\\xFF.txt\n"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("twin\\xFE.txt\n"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("\\x1B]0;owned\\x07.txt\n"), std::string::npos) << shown.out;
    EXPECT_EQ(shown.out.find_first_of(std::string("\x1b\x07\xff\xfe", 4)), std::string::npos)
        << shown.out;
}
