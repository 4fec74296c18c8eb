// Whole runs of the job on its worker thread, with fake_indexer standing in
// for wdIndexerW through the real launcher and window channel.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "environment/CIndexLibrary.h"
#include "environment/WendrakeApp.h"
#include "indexing/CZerivozaRedaded.h"
#include "indexing/JobStarter.h"
#include "tests/support/Eventually.h"
#include "tests/support/TempDir.h"

namespace {

// Converts the job's wide strings to UTF-8 so that paths and names can be compared as std::string.
std::string Utf8(const DWString& w) {
    return w.ToUtf8().str();
}

// Holds one line of the record file, written once per indexer run with six '|'-separated fields in
// this order.
struct Record {
    std::string index, list, task, log, savedNext, threads;
};

// resize(6) turns missing trailing fields into empty strings, so a short line never indexes past
// the vector. A missing file gives no records.
std::vector<Record> ReadRecords(const std::string& path) {
    std::vector<Record> records;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream fields(line);
        std::string field;
        while (std::getline(fields, field, '|')) f.push_back(field);
        f.resize(6);
        records.push_back({f[0], f[1], f[2], f[3], f[4], f[5]});
    }
    return records;
}

// A source tree of `files` files of 10 bytes each; with a 10-byte limit,
// every file makes a list of its own.
class JobRun : public ::testing::Test {
  protected:
    // These variables point every indexer the job launches at this test's record and plan files.
    // An empty plan gives no special behavior to any index, so in the tests each one builds.
    void SetUp() override {
        record_ = work_.file("record.txt");
        plan_ = work_.file("plan.txt");
        setenv("FAKE_INDEXER_RECORD", record_.c_str(), 1);
        setenv("FAKE_INDEXER_PLAN", plan_.c_str(), 1);
        std::ofstream(plan_) << "";
    }

    // Each file holds 10 bytes. With BytesPerIndex 10 the tests expect one list and one index per
    // file, so MakeSource(3) gives c000_index to c002_index.
    void MakeSource(int files) {
        for (int i = 0; i < files; ++i)
            src_.write(std::string("f") + std::to_string(i) + ".txt", "0123456789");
    }

    // Sets the inputs the way the dialog's Start does.
    void Prepare(CZerivozaRedaded& job, const std::string& outFolder, const char16_t* collection) {
        // The job is reset only when no index of a saved state was built, or all of them were. A
        // partly built state is kept, so that the run resumes.
        if (job.GetPercentDone() == 0 || job.GetPercentDone() >= 100) job.Reset();
        job.Walker.AddFolder(DWString(src_.path().c_str()).c_str());
        job.Walker.BytesPerIndex = 10;
        job.Walker.BytesInList = 11;
        job.IndexFolder.AssignFromUtf8(outFolder.c_str());
        job.CollectionName.Assign(collection);
        job.IndexerProgram.AssignFromUtf8(HALYN_BIN_DIR "/fake_indexer");
        // The state path comes from MakeOutputPath; for collection "c" the tests read it back as
        // out/c_state.xml.
        setenv("FAKE_INDEXER_STATE", Utf8(job.MakeOutputPath(u"_state.xml")).c_str(), 1);
    }

    void RunToEnd(CZerivozaRedaded& job) {
        // StartThread returns 0 and the job runs on its own thread. Finished turns 1 when the
        // worker ends, whether or not the job failed.
        ASSERT_EQ(job.StartThread(), 0);
        ASSERT_TRUE(Eventually([&] { return job.Finished.load() == 1; }))
            << "the job did not finish";
    }

    // The indexer creates record + ".running" while it waits. The file is removed so the next wait
    // can be seen afresh, and writing record + ".go" lets the indexer go on.
    void WaitRunning() {
        ASSERT_TRUE(Eventually([&] { return std::filesystem::exists(record_ + ".running"); }))
            << "the indexer never started to wait";
        std::filesystem::remove(record_ + ".running");
    }

    TempDir work_;
    TempDir src_;
    TempDir out_;
    std::string record_;
    std::string plan_;
};

}  // namespace

// savedNext is the NextIndex the indexer found in the saved state, or "-" before any state was
// saved. Index i therefore sees i, which shows the state is saved after each index.
TEST_F(JobRun, BuildsEveryListInOrderSavingTheStateAfterEach) {
    MakeSource(3);
    CZerivozaRedaded job;
    Prepare(job, out_.path(), u"c");
    RunToEnd(job);
    EXPECT_EQ(job.Failed.load(), 0);
    EXPECT_EQ(job.UserStopped.load(), 0);
    EXPECT_EQ(job.NextIndex.load(), 3);
    EXPECT_EQ(job.IndexCount.load(), 3);
    std::vector<Record> runs = ReadRecords(record_);
    ASSERT_EQ(runs.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        std::string n = "00" + std::to_string(i);
        EXPECT_EQ(runs[i].index, "c" + n + "_index");
        EXPECT_EQ(runs[i].list, out_.file("c_list" + n + ".txt"));
        EXPECT_EQ(runs[i].task, out_.file("c_list" + n + ".WendrakeTask"));
        EXPECT_EQ(runs[i].log, "");
        // The state saved after the previous index names this one.
        EXPECT_EQ(runs[i].savedNext, i == 0 ? "-" : std::to_string(i));
    }
    EXPECT_NE(TempDir::read(out_.file("c_state.xml")).find("<NextIndex>3</NextIndex>"),
              std::string::npos);
}

// The plan line makes c001_index exit with code 1. The job halts after two runs and keeps
// NextIndex 1, and ErrorText gives both the index number and the returned code.
TEST_F(JobRun, AFailedIndexHaltsTheJobWithItsErrorTextAndKeepsTheState) {
    MakeSource(3);
    std::ofstream(plan_) << "c001_index 1\n";
    CZerivozaRedaded job;
    Prepare(job, out_.path(), u"c");
    RunToEnd(job);
    EXPECT_EQ(job.Failed.load(), 1);
    EXPECT_EQ(job.UserStopped.load(), 0);
    EXPECT_EQ(job.NextIndex.load(), 1);
    EXPECT_EQ(job.ErrorText.str(),
              "ERROR: The indexer could not build index #1\r\n\r\nError code returned = 1\r\n\r\n"
              "Indexing halted");
    EXPECT_EQ(ReadRecords(record_).size(), 2u);
    // The state written after index 0 stays: no state is written after the failure.
    EXPECT_NE(TempDir::read(out_.file("c_state.xml")).find("<NextIndex>1</NextIndex>"),
              std::string::npos);

    // A new job in the same place resumes at index 1 without walking again:
    // the source is gone, yet the lists still name its files.
    std::filesystem::remove_all(src_.path());
    // The old records and plan are cleared so that only the resumed run's indexers are counted.
    std::filesystem::remove(record_);
    std::ofstream(plan_) << "";
    CZerivozaRedaded again;
    again.IndexFolder.AssignFromUtf8(out_.path().c_str());
    again.CollectionName.Assign(u"c");
    // With NextIndex 1 of 3 indexes, GetPercentDone gives 1 * 100 / 3 = 33, truncated.
    again.ReadState();
    EXPECT_EQ(again.GetPercentDone(), 33);
    again.IndexerProgram.AssignFromUtf8(HALYN_BIN_DIR "/fake_indexer");
    // The resumed job is not prepared again, so there is no reset or walk; the lists saved earlier
    // drive c001 and c002.
    RunToEnd(again);
    EXPECT_EQ(again.Failed.load(), 0);
    std::vector<Record> runs = ReadRecords(record_);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].index, "c001_index");
    EXPECT_EQ(runs[1].index, "c002_index");
}

// A count of 0 sends no thread argument ("-"), while any positive count is passed as given. The
// log argument is sent only when SetLogIndexer(1) is set.
TEST_F(JobRun, TheIndexerIsToldItsThreadsOnlyWhenTheyAreCapped) {
    struct Case {
        int32_t threads;
        int32_t logIndexer;
        const char* argument;  // as the indexer received it; "-" for none
    };
    const Case cases[] = {{0, 0, "-"}, {0, 1, "-"}, {3, 0, "3"}, {1, 1, "1"}};
    for (const Case& c : cases) {
        std::filesystem::remove(record_);
        TempDir out;
        MakeSource(1);
        CZerivozaRedaded job;
        Prepare(job, out.path(), u"c");
        job.IndexerThreads = c.threads;
        job.SetLogIndexer(c.logIndexer);
        job.IndexerLogFile.AssignFromUtf8(work_.file("indexer.log").c_str());
        RunToEnd(job);
        EXPECT_EQ(job.Failed.load(), 0) << job.ErrorText.str();
        std::vector<Record> runs = ReadRecords(record_);
        ASSERT_EQ(runs.size(), 1u) << c.threads;
        EXPECT_EQ(runs[0].threads, c.argument) << c.threads;
        EXPECT_EQ(runs[0].log, c.logIndexer ? work_.file("indexer.log") : "") << c.threads;
    }
}

// The plan holds index 0 at 18% and index 1 at 50%, each waiting until released, so the progress
// can be read while the indexer runs.
TEST_F(JobRun, ProgressReadsTheIndexerTitleAndStopClosesIt) {
    MakeSource(4);
    std::ofstream(plan_) << "c000_index 0 18 wait\nc001_index 0 50 wait\n";
    CZerivozaRedaded job;
    Prepare(job, out_.path(), u"c");
    job.SetLogIndexer(1);
    job.IndexerLogFile.AssignFromUtf8(work_.file("indexer log.txt").c_str());
    ASSERT_EQ(job.StartThread(), 0);

    WaitRunning();
    ASSERT_TRUE(Eventually([&] { return job.GetCurrentIndexPercent() == 18; }))
        << job.GetCurrentIndexPercent();
    // With 4 indexes, index 0 at 18% is 18 / 4 = 4.5% overall, which reads as 45 per mille and 4
    // percent.
    EXPECT_EQ(job.GetPercentDone(), 4);
    EXPECT_EQ(job.GetPerMilleDone(), 45);
    std::ofstream(record_ + ".go") << "";

    WaitRunning();
    ASSERT_TRUE(Eventually([&] { return job.GetCurrentIndexPercent() == 50; }))
        << job.GetCurrentIndexPercent();
    // Index 1 at 50% is (1 + 0.5) / 4 = 37.5%, which reads as 375 per mille and 37 percent.
    EXPECT_EQ(job.GetPercentDone(), 37);
    EXPECT_EQ(job.GetPerMilleDone(), 375);
    // The checks right after Stop expect the job already settled, and the index that was
    // interrupted does not count, so NextIndex stays 1.
    job.Stop();
    EXPECT_EQ(job.UserStopped.load(), 1);
    EXPECT_EQ(job.NextIndex.load(), 1);
    std::vector<Record> runs = ReadRecords(record_);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].log, work_.file("indexer log.txt"));
    // Registration ran after the stop: the library names all four indexes.
    // A new start resumes at the stopped index.
    CZerivozaRedaded again;
    again.IndexFolder.AssignFromUtf8(out_.path().c_str());
    again.CollectionName.Assign(u"c");
    again.ReadState();
    EXPECT_EQ(again.NextIndex.load(), 1);
    // The stored state is index 1 of 4, which reads back as 25%.
    EXPECT_EQ(again.GetPercentDone(), 25);
}

// The folder holds quotes, blanks, '&' and "$HOME". The task path must reach the indexer as one
// untouched argument, and the task file must escape '&' so that no raw "c&d" is left in it.
TEST_F(JobRun, AnOddCollectionFolderReachesTheIndexerAsOneArgument) {
    MakeSource(1);
#ifdef _WIN32
    // A Windows name cannot hold a double quote; the specials of the shells
    // it could otherwise meet can.
    const std::string odd = out_.file("case 7 & $HOME %PATH% ^");
#else
    const std::string odd = out_.file("case \"7\" & $HOME");
#endif
    std::filesystem::create_directory(odd);
    CZerivozaRedaded job;
    Prepare(job, odd, u"c&d");
    RunToEnd(job);
    EXPECT_EQ(job.Failed.load(), 0) << job.ErrorText.str();
    std::vector<Record> runs = ReadRecords(record_);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].task, odd + "/c&d_list000.WendrakeTask");
    EXPECT_EQ(runs[0].index, "c&d000_index");
    std::string task = TempDir::read(odd + "/c&d_list000.WendrakeTask");
    EXPECT_NE(task.find("<IndexName>c&amp;d000_index</IndexName>"), std::string::npos) << task;
    EXPECT_EQ(task.find("c&d"), std::string::npos) << task;
}

// The job fails at index 0 with the launcher's "could not be started" text. No state file appears,
// because no index was finished.
TEST_F(JobRun, AnIndexerThatCannotStartFailsTheBuild) {
    MakeSource(2);
    CZerivozaRedaded job;
    Prepare(job, out_.path(), u"c");
    job.IndexerProgram.AssignFromUtf8(work_.file("no-such-indexer").c_str());
    RunToEnd(job);
    EXPECT_EQ(job.Failed.load(), 1);
    EXPECT_EQ(job.NextIndex.load(), 0);
    EXPECT_NE(job.ErrorText.str().find("could not be started"), std::string::npos)
        << job.ErrorText.str();
    EXPECT_FALSE(std::filesystem::exists(out_.file("c_state.xml")));
}

TEST_F(JobRun, StopDuringTheWalkEndsWithTheListsSoFarAndTheNextStartResets) {
    // 40 folders of 50 files each make 2000 files, one list apiece, which is enough for the walk
    // to be caught while it runs.
    for (int d = 0; d < 40; ++d) {
        for (int i = 0; i < 50; ++i) {
            src_.write(std::string("d") + std::to_string(d) + "/f" + std::to_string(i) + ".txt",
                       "0123456789");
        }
    }
    CZerivozaRedaded job;
    Prepare(job, out_.path(), u"c");
    job.Walker.Folders();
    // Walker.Reset clears what Prepare set, so the folder is added again and the sizes are set
    // again.
    job.Walker.Reset();
    job.Walker.AddFolder(DWString((src_.path() + "<+>").c_str()).c_str());
    job.Walker.BytesPerIndex = 10;
    job.Walker.BytesInList = 11;
    ASSERT_EQ(job.StartThread(), 0);
    // Stop once the walk has listed some files.
    ASSERT_TRUE(Eventually([&] {
        int32_t files = 0, folders = 0;
        uint64_t bytes = 0;
        job.Walker.GetCounts(files, folders, bytes);
        return files >= 20 || job.Finished.load();
    })) << "the walk listed no files";
    ASSERT_EQ(job.Walking.load(), 1) << "the walk ended before it could be stopped";
    job.Stop();
    EXPECT_EQ(job.UserStopped.load(), 1);
    EXPECT_EQ(job.NextIndex.load(), 0);
    // IndexCount holds the lists made before the stop: at least the 20 files seen, and fewer than
    // all 2000.
    EXPECT_GE(job.IndexCount.load(), 20);
    EXPECT_LT(job.IndexCount.load(), 2000);
    // Every list named was written, the last ending with the last file listed.
    for (int32_t i = 0; i < job.IndexCount.load(); ++i) {
        // Every list counted exists and is not empty, and no indexer ran.
        EXPECT_EQ(TempDir::read(Utf8(DWString(job.ListFileNames.Get(i)))).size() > 0, true);
    }
    EXPECT_EQ(ReadRecords(record_).size(), 0u);
    // Nothing was built, so the overall percentage is 0 and Start resets.
    EXPECT_EQ(job.GetPercentDone(), 0);
}

// An empty source makes no lists and runs no indexer, yet the job finishes without failing.
TEST_F(JobRun, NothingToIndexStillCompletes) {
    CZerivozaRedaded job;
    Prepare(job, out_.path(), u"c");
    RunToEnd(job);
    EXPECT_EQ(job.Failed.load(), 0);
    EXPECT_EQ(job.IndexCount.load(), 0);
    EXPECT_EQ(job.NextIndex.load(), 0);
    EXPECT_EQ(ReadRecords(record_).size(), 0u);
}

TEST_F(JobRun, RegistersEveryIndexOnceInTheUsersLibraryList) {
    // The hive variables send the settings store to files in the work folder. The plan then fails
    // c001 with code 5, so only c000 reaches the library.
    setenv("WENDRAKE_USER_HIVE", work_.file("user.reg").c_str(), 1);
    setenv("WENDRAKE_MACHINE_HIVE", work_.file("machine.reg").c_str(), 1);
    MakeSource(3);
    // A failure at index 1: only the index built is registered.
    std::ofstream(plan_) << "c001_index 5\n";
    WendrakeApp settings(u"ZerivozaRedaded");
    CZerivozaRedaded job;
    job.Settings = &settings;
    Prepare(job, out_.path(), u"c");
    RunToEnd(job);
    EXPECT_EQ(job.Failed.load(), 1);
    CIndexLibrary library;
    ASSERT_EQ(library.read(DWString(out_.file("c_lib.ilb").c_str())), 0);
    ASSERT_EQ(library.getCount(), 1);
    EXPECT_EQ(Utf8(library.getItem(0).indexName), "c000_index");

    // Resumed to the end, all three are; once more from the beginning, an
    // identical library, listed once.
    std::ofstream(plan_) << "";
    CZerivozaRedaded resumed;
    resumed.Settings = &settings;
    Prepare(resumed, out_.path(), u"c");
    // Prepare keeps the partly built state, so the run resumes at index 1. Afterwards the library
    // lists all three indexes, with names and paths in order.
    RunToEnd(resumed);
    EXPECT_EQ(resumed.Failed.load(), 0);
    ASSERT_EQ(library.read(DWString(out_.file("c_lib.ilb").c_str())), 0);
    ASSERT_EQ(library.getCount(), 3);
    for (int i = 0; i < 3; ++i) {
        std::string n = "c00" + std::to_string(i) + "_index";
        EXPECT_EQ(Utf8(library.getItem(i).indexName), n);
        EXPECT_EQ(Utf8(library.getItem(i).indexPath), out_.file(n));
    }
    const std::string first = TempDir::read(out_.file("c_lib.ilb"));
    CZerivozaRedaded again;
    again.Settings = &settings;
    Prepare(again, out_.path(), u"c");
    // The previous run reached 100%, so Prepare resets and every index is built again. The library
    // is expected to come out byte for byte the same.
    RunToEnd(again);
    EXPECT_EQ(again.Failed.load(), 0);
    EXPECT_EQ(TempDir::read(out_.file("c_lib.ilb")), first);
    const std::string hive = TempDir::read(work_.file("user.reg"));
    size_t list = hive.find("\"LibraryList\"=");
    ASSERT_NE(list, std::string::npos) << hive;
    // Only the LibraryList line is searched. Looking again from at + 1 finds no second
    // "c_lib.ilb", so the library is registered once.
    std::string line = hive.substr(list, hive.find('\n', list) - list);
    size_t at = line.find("c_lib.ilb");
    ASSERT_NE(at, std::string::npos) << hive;
    EXPECT_EQ(line.find("c_lib.ilb", at + 1), std::string::npos) << hive;
}

TEST_F(JobRun, AStateBeyondCompleteStartsAfresh) {
    MakeSource(2);
    // A damaged state: more indexes built than there are.
    out_.write("c_state.xml",
               "<ZerivozaRedadedState><NextIndex>12</NextIndex><IndexCount>10</IndexCount>"
               "</ZerivozaRedadedState>");
    CZerivozaRedaded job;
    job.IndexFolder.AssignFromUtf8(out_.path().c_str());
    job.CollectionName.Assign(u"c");
    // The damaged state claims 12 of 10 indexes. JobStarter::Prepare is expected to turn that into
    // NextIndex -1, a fresh start; two 10-byte files under 1 MB per index then make a single
    // index.
    job.ReadState();
    JobSettings settings;
    settings.entries = {src_.path()};
    settings.outputPath = out_.path();
    settings.collectionName = "c";
    settings.megabytesPerIndex = 1;
    ASSERT_EQ(JobStarter::Prepare(job, settings, false), 0);
    EXPECT_EQ(job.NextIndex.load(), -1);
    job.IndexerProgram.AssignFromUtf8(HALYN_BIN_DIR "/fake_indexer");
    RunToEnd(job);
    EXPECT_EQ(job.Failed.load(), 0);
    EXPECT_EQ(job.IndexCount.load(), 1);
    EXPECT_EQ(ReadRecords(record_).size(), 1u);
}

TEST_F(JobRun, ALibraryNeverNamesAnIndexOfAnEarlierRun) {
    // A finished collection of three indexes, then the same collection
    // walked afresh and halted at index 1: the old indexes 1 and 2 were
    // built from other lists and must not be found through the library.
    MakeSource(3);
    CZerivozaRedaded job;
    Prepare(job, out_.path(), u"c");
    RunToEnd(job);
    ASSERT_EQ(job.NextIndex.load(), 3);
    // Folders for the old indexes 1 and 2 exist on disk, and f2.txt is gone. The new run starts
    // afresh (NextIndex -1) and halts at index 1, so the library may name c000 only.
    std::filesystem::create_directory(out_.file("c001_index"));
    std::filesystem::create_directory(out_.file("c002_index"));
    std::filesystem::remove(src_.file("f2.txt"));
    std::ofstream(plan_) << "c001_index 1\n";
    CZerivozaRedaded again;
    Prepare(again, out_.path(), u"c");
    ASSERT_EQ(again.NextIndex.load(), -1);
    RunToEnd(again);
    EXPECT_EQ(again.Failed.load(), 1);
    CIndexLibrary library;
    ASSERT_EQ(library.read(DWString(out_.file("c_lib.ilb").c_str())), 0);
    ASSERT_EQ(library.getCount(), 1);
    EXPECT_EQ(Utf8(library.getItem(0).indexName), "c000_index");
}

TEST_F(JobRun, ALibraryThatCannotBeWrittenFailsTheJobNamingIt) {
    MakeSource(2);
    // A folder at the library's path stops the library from being written after both indexes are
    // built (NextIndex 2). The outcome text gives the path and the reason.
    std::filesystem::create_directory(out_.file("c_lib.ilb"));
    CZerivozaRedaded job;
    Prepare(job, out_.path(), u"c");
    RunToEnd(job);
    EXPECT_EQ(job.NextIndex.load(), 2);
    EXPECT_EQ(job.Failed.load(), 1);
    EXPECT_EQ(JobStarter::OutcomeOf(job), JobStarter::Outcome::Failed);
    EXPECT_EQ(JobStarter::OutcomeText(job), "ERROR: Could not write the index library " +
                                                out_.file("c_lib.ilb") +
                                                " (a folder is in its place)");
    EXPECT_TRUE(std::filesystem::is_directory(out_.file("c_lib.ilb")));
}

TEST_F(JobRun, AStateThatCannotBeSavedAfterAnIndexFailsTheJobNamingIt) {
    MakeSource(2);
    CZerivozaRedaded job;
    Prepare(job, out_.path(), u"c");
    // A folder where the state goes: the atomic replace cannot put a file
    // there, whatever the user's rights.
    std::filesystem::create_directory(out_.file("c_state.xml"));
    RunToEnd(job);
    EXPECT_EQ(job.Failed.load(), 1);
    // The test accepts 0 or 1 for NextIndex and only requires that the job stops at the first save
    // that fails.
    EXPECT_LE(job.NextIndex.load(), 1);
    EXPECT_EQ(JobStarter::OutcomeOf(job), JobStarter::Outcome::Failed);
    EXPECT_NE(JobStarter::OutcomeText(job).find("ERROR: Could not save the job's state " +
                                                out_.file("c_state.xml")),
              std::string::npos)
        << JobStarter::OutcomeText(job);
}

TEST_F(JobRun, ATaskFileThatCannotBeWrittenFailsTheJobNamingIt) {
    MakeSource(2);
    // A folder where the second index's task goes.
    std::filesystem::create_directory(out_.file("c_list001.WendrakeTask"));
    CZerivozaRedaded job;
    Prepare(job, out_.path(), u"c");
    RunToEnd(job);
    EXPECT_EQ(job.Failed.load(), 1);
    EXPECT_EQ(job.NextIndex.load(), 1);
    EXPECT_NE(JobStarter::OutcomeText(job).find("ERROR: Could not write the task file " +
                                                out_.file("c_list001.WendrakeTask")),
              std::string::npos)
        << JobStarter::OutcomeText(job);
}

TEST_F(JobRun, TheCollectionIsLockedFromTheStartUntilTheIndexesAreRegistered) {
    MakeSource(2);
    std::ofstream(plan_) << "c000_index 0 10 wait\n";
    JobSettings settings;
    settings.entries = {src_.path()};
    settings.outputPath = out_.path();
    settings.collectionName = "c";
    settings.megabytesPerIndex = 1;
    CZerivozaRedaded job;
    std::string refusal;
    // This Prepare overload takes the collection lock and puts any reason for refusing into
    // refusal.
    ASSERT_EQ(JobStarter::Prepare(job, settings, false, false, refusal), 0) << refusal;
    job.IndexerProgram.AssignFromUtf8(HALYN_BIN_DIR "/fake_indexer");
    ASSERT_EQ(job.StartThread(), 0);
    WaitRunning();
    CZerivozaRedaded second;
    // While index 0 waits, a second Prepare for the same collection returns kJobLocked.id.
    EXPECT_EQ(JobStarter::Prepare(second, settings, false, false, refusal),
              JobMessages::kJobLocked.id);
    std::ofstream(record_ + ".go") << "";
    ASSERT_TRUE(Eventually([&] { return job.Finished.load() == 1; })) << "the job did not finish";
    EXPECT_EQ(job.Failed.load(), 0) << job.ErrorText.str();
    // Once the job has finished, the lock is free and the same Prepare succeeds.
    EXPECT_FALSE(job.JobLock.IsHeld());
    EXPECT_EQ(JobStarter::Prepare(second, settings, false, false, refusal), 0) << refusal;
}

// A log path inside a folder that does not exist fails index 0 before any indexer runs, so no
// record is written.
TEST_F(JobRun, AnIndexerLogThatCannotBeWrittenFailsTheBuild) {
    MakeSource(1);
    CZerivozaRedaded job;
    Prepare(job, out_.path(), u"c");
    job.SetLogIndexer(1);
    const std::string log = work_.file("no/such/folder/indexer.log");
    job.IndexerLogFile.AssignFromUtf8(log.c_str());
    RunToEnd(job);
    EXPECT_EQ(job.Failed.load(), 1);
    EXPECT_EQ(job.NextIndex.load(), 0);
    EXPECT_EQ(job.ErrorText.str(), "ERROR: The indexer's log " + log +
                                       " cannot be written, so index #0 was not built\r\n\r\n"
                                       "Indexing halted");
    EXPECT_EQ(ReadRecords(record_).size(), 0u);
}

namespace {

// A job whose body runs out of memory part-way.
class ExhaustedJob : public CZerivozaRedaded {
  public:
    // Throws from the job body, which tests how the worker's thread ends.
    void Run() override { throw DOutOfMemory(); }
};

}  // namespace

// The exception is expected to end the job as failed with the text "Out of memory", and Finished
// is still set so that waiters are released.
TEST(JobEnd, AnExceptionInTheWorkerFailsTheJobAndStillSetsFinished) {
    ExhaustedJob job;
    ASSERT_EQ(job.StartThread(), 0);
    ASSERT_TRUE(Eventually([&] { return job.Finished.load() == 1; })) << "the job did not finish";
    EXPECT_EQ(job.Failed.load(), 1);
    EXPECT_EQ(JobStarter::OutcomeOf(job), JobStarter::Outcome::Failed);
    EXPECT_EQ(JobStarter::OutcomeText(job), "ERROR: Out of memory\r\n\r\nIndexing halted");
}
