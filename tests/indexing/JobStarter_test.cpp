// The start sequence both front ends share: what it refuses, when a saved
// job is continued, and the collection's lock.
#include "indexing/JobStarter.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "indexing/CZerivozaRedaded.h"
#include "tests/support/Eventually.h"
#include "tests/support/TempDir.h"

namespace {

// The fixture's source folder holds one non-empty text file. Settings() indexes that folder and
// its subfolders ("<+>") into collection c in an empty output folder.
class JobStart : public ::testing::Test {
  protected:
    void SetUp() override { src_.write("a.txt", "alpha"); }

    JobSettings Settings() const {
        JobSettings s;
        s.entries = {src_.path() + "<+>"};
        s.filenameFilters = "*.txt";
        s.excludeFilters = "*.tmp";
        s.outputPath = out_.path();
        s.collectionName = "c";
        // The saved inputs hold this in bytes, 5 × 1048576 = 5242880, as the size refusal below
        // quotes.
        s.megabytesPerIndex = 5;
        return s;
    }

    // A saved job of settings s with next of count indexes built, as a run
    // leaves it: its inputs and its state beside the lists.
    void SaveJob(const JobSettings& s, int32_t next, int32_t count) {
        CZerivozaRedaded job;
        std::string refusal;
        // The lock this Prepare takes must not outlive the helper, or the Prepare calls that
        // follow each SaveJob would be refused as locked.
        ASSERT_EQ(JobStarter::Prepare(job, s, false, false, refusal), 0) << refusal;
        // SaveInputs writes c_inputs.xml, which a later Prepare compares with its own settings
        // before it continues a job.
        ASSERT_EQ(job.SaveInputs(), 0);
        job.NextIndex = next;
        job.IndexCount = count;
        // SaveState comes after the fields are set, so the state file holds next and count as a
        // run would leave them.
        ASSERT_EQ(job.SaveState(), 0);
    }

    TempDir src_;
    TempDir out_;
};

}  // namespace

TEST_F(JobStart, ResumesWheneverBuiltIndexesRemainWhateverTheirShare) {
    struct Case {
        int32_t next, count;
        bool resumes;
    };
    // 1 of 150 and 9 of 1000 are below 1%: they resume all the same.
    const Case cases[] = {{1, 150, true}, {9, 1000, true}, {1, 2, true},  {149, 150, true},
                          {0, 5, false},  {5, 5, false},   {-1, 0, false}};
    // A job continues only when 0 < next < count. 0 of 5 has nothing built, 5 of 5 is finished and
    // -1 of 0 is fresh, so these start over at -1 and 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.next) + " of " + std::to_string(c.count));
        // Each case overwrites the saved state, because the output folder and collection are
        // shared.
        SaveJob(Settings(), c.next, c.count);
        CZerivozaRedaded job;
        std::string refusal;
        ASSERT_EQ(JobStarter::Prepare(job, Settings(), false, false, refusal), 0) << refusal;
        EXPECT_EQ(job.NextIndex.load(), c.resumes ? c.next : -1);
        EXPECT_EQ(job.IndexCount.load(), c.resumes ? c.count : 0);
    }
}

TEST_F(JobStart, AResumeWithOtherInputsIsRefusedSayingWhatDiffers) {
    SaveJob(Settings(), 3, 9);
    struct Case {
        const char* name;
        void (*change)(JobSettings&);
        const char* says;  // expected in the refusal
    };
    // Each change alters one saved input, and the refusal names it. For filters and size it also
    // quotes both values, 6 MB being 6 × 1048576 = 6291456 bytes.
    const Case cases[] = {
        {"other folder", [](JobSettings& s) { s.entries.push_back("/elsewhere<+>"); },
         "the folders to index differ"},
        {"without subfolders", [](JobSettings& s) { s.entries[0].resize(s.entries[0].size() - 3); },
         "the folders to index differ"},
        {"other include", [](JobSettings& s) { s.filenameFilters = "*.doc"; },
         "the filename filters differ: saved \"*.txt\", now \"*.doc\""},
        {"other exclude", [](JobSettings& s) { s.excludeFilters = ""; },
         "the exclude filters differ"},
        {"other size", [](JobSettings& s) { s.megabytesPerIndex = 6; },
         "the size per index (bytes) differ: saved \"5242880\", now \"6291456\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobSettings s = Settings();
        c.change(s);
        CZerivozaRedaded job;
        std::string refusal;
        EXPECT_EQ(JobStarter::Prepare(job, s, false, false, refusal),
                  JobMessages::kInputsDiffer.id);
        // rfind(text, 0) == 0 checks that the refusal begins with the message text; the details
        // follow it.
        EXPECT_EQ(refusal.rfind(JobMessages::kInputsDiffer.text, 0), 0u) << refusal;
        EXPECT_NE(refusal.find(c.says), std::string::npos) << refusal;
        // The refusal also states the saved progress, 3 of 9.
        EXPECT_NE(refusal.find("3 of 9 indexes are built"), std::string::npos) << refusal;
        // Refused, the job lets the collection go.
        EXPECT_FALSE(job.JobLock.IsHeld());
    }

    // The same inputs continue; a restart starts afresh and says so on disk.
    CZerivozaRedaded same;
    std::string refusal;
    ASSERT_EQ(JobStarter::Prepare(same, Settings(), false, false, refusal), 0) << refusal;
    EXPECT_EQ(same.NextIndex.load(), 3);
    // Releasing lets the next Prepare on collection c take the lock.
    same.JobLock.Release();
    JobSettings other = Settings();
    other.filenameFilters = "*.doc";
    CZerivozaRedaded restarted;
    // With the fourth argument true, the differing inputs are accepted, NextIndex becomes -1 and
    // that reset state is already on disk.
    ASSERT_EQ(JobStarter::Prepare(restarted, other, false, true, refusal), 0) << refusal;
    EXPECT_EQ(restarted.NextIndex.load(), -1);
    EXPECT_NE(TempDir::read(out_.file("c_state.xml")).find("<NextIndex>-1</NextIndex>"),
              std::string::npos);
}

TEST_F(JobStart, ASavedJobWithoutItsInputsIsNotContinued) {
    SaveJob(Settings(), 2, 4);
    // With c_inputs.xml gone, the saved 2 of 4 has nothing to compare against, and Prepare refuses
    // with the differing-inputs id.
    std::filesystem::remove(out_.file("c_inputs.xml"));
    CZerivozaRedaded job;
    std::string refusal;
    EXPECT_EQ(JobStarter::Prepare(job, Settings(), false, false, refusal),
              JobMessages::kInputsDiffer.id);
    EXPECT_NE(refusal.find("is not known"), std::string::npos) << refusal;
}

TEST_F(JobStart, OneJobPerCollectionAtATime) {
    CZerivozaRedaded first;
    std::string refusal;
    ASSERT_EQ(JobStarter::Prepare(first, Settings(), false, false, refusal), 0) << refusal;
    EXPECT_TRUE(first.JobLock.IsHeld());
    // The lock is a file named after the state file with ".lock" added.
    EXPECT_TRUE(std::filesystem::exists(out_.file("c_state.xml.lock")));

    CZerivozaRedaded second;
    EXPECT_EQ(JobStarter::Prepare(second, Settings(), false, false, refusal),
              JobMessages::kJobLocked.id);
    EXPECT_EQ(refusal.rfind(JobMessages::kJobLocked.text, 0), 0u) << refusal;
    // The refusal names the lock file, which shows where the other job's lock lies.
    EXPECT_NE(refusal.find(out_.file("c_state.xml.lock")), std::string::npos) << refusal;
    // ResetCollection needs the same lock, so it is refused too.
    EXPECT_EQ(JobStarter::ResetCollection(second, refusal), JobMessages::kJobLocked.id);

    // Another collection in the same folder is another job.
    JobSettings other = Settings();
    other.collectionName = "d";
    CZerivozaRedaded third;
    EXPECT_EQ(JobStarter::Prepare(third, other, false, false, refusal), 0) << refusal;

    // The old entry points refuse with the same id.
    EXPECT_EQ(JobStarter::Prepare(second, Settings(), false), JobMessages::kJobLocked.id);
    first.JobLock.Release();
    // Once first releases, the same second job can be prepared again.
    EXPECT_EQ(JobStarter::Prepare(second, Settings(), false, false, refusal), 0) << refusal;
}

TEST_F(JobStart, EntriesOfWhichNothingCanBeIndexedAreRefused) {
    // An empty file, a FIFO, a bound Unix socket and /dev/null give the start entries it must
    // refuse; binding is what creates the socket file.
    const std::string empty = src_.write("empty.txt", "");
    const std::string fifo = src_.file("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string socketPath = src_.file("sock");
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // copy stops one short of sun_path's size, and address was zeroed, so the path stays
    // terminated.
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    struct Case {
        std::string entry;
        int32_t id;
        const char* says;
    };
    const std::vector<Case> cases = {
        {empty, JobMessages::kEntryNotIndexable.id, "is an empty file"},
        {fifo, JobMessages::kEntryNotIndexable.id, "is not a file or folder"},
        {socketPath, JobMessages::kEntryNotIndexable.id, "is not a file or folder"},
        {"/dev/null", JobMessages::kEntryNotIndexable.id, "is not a file or folder"},
        {fifo + "<+>", JobMessages::kEntryNotIndexable.id, "is not a file or folder"},
        {src_.file("a.txt"), 0, ""},
        {src_.path(), 0, ""},
        {src_.path() + "<+>", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        JobSettings s = Settings();
        // The source folder comes first and is fine, so any refusal comes from the second entry.
        // The refusal quotes that entry and then says why, even for a FIFO with "<+>".
        s.entries = {src_.path(), c.entry};
        CZerivozaRedaded job;
        std::string refusal;
        EXPECT_EQ(JobStarter::Prepare(job, s, false, false, refusal), c.id);
        if (c.id != 0) {
            EXPECT_NE(refusal.find("\"" + c.entry + "\" " + c.says), std::string::npos) << refusal;
            EXPECT_FALSE(job.JobLock.IsHeld());
        }
    }
    close(fd);
}

TEST_F(JobStart, AStartThatWasRefusedButRunAnywayFailsWithTheRefusal) {
    CZerivozaRedaded first;
    std::string refusal;
    ASSERT_EQ(JobStarter::Prepare(first, Settings(), false, false, refusal), 0) << refusal;
    // An owner that knows only the first refusals starts the thread anyway.
    CZerivozaRedaded second;
    ASSERT_EQ(JobStarter::Prepare(second, Settings(), false), JobMessages::kJobLocked.id);
    // StartThread succeeds even after a refused Prepare. The thread then finishes as Failed with
    // the lock refusal and writes no list and no library.
    ASSERT_EQ(second.StartThread(), 0);
    ASSERT_TRUE(Eventually([&] { return second.Finished.load() == 1; }))
        << "the second job did not finish";
    EXPECT_EQ(JobStarter::OutcomeOf(second), JobStarter::Outcome::Failed);
    EXPECT_EQ(JobStarter::OutcomeText(second).rfind(JobMessages::kJobLocked.text, 0), 0u)
        << JobStarter::OutcomeText(second);
    EXPECT_FALSE(std::filesystem::exists(out_.file("c_list000.txt")));
    EXPECT_FALSE(std::filesystem::exists(out_.file("c_lib.ilb")));
    // The next start sequence clears the refusal.
    first.JobLock.Release();
    ASSERT_EQ(JobStarter::Prepare(second, Settings(), false, false, refusal), 0) << refusal;
    // StartRefused records the refusal; a successful Prepare sets it back to 0.
    EXPECT_EQ(second.StartRefused.load(), 0);
}

TEST_F(JobStart, AResetForgetsTheWalksReportWithTheLists) {
    SaveJob(Settings(), 1, 3);
    // Only files with this collection's prefix go: c_skipped.txt is removed and other_skipped.txt
    // stays.
    out_.write("c_skipped.txt", "/x\tlink to a file outside the entries\r\n");
    out_.write("other_skipped.txt", "another collection's report\r\n");
    CZerivozaRedaded job;
    // ResetCollection needs only the folder and collection name, not the settings.
    job.IndexFolder = DWString(out_.path().c_str());
    job.CollectionName = DWString(u"c");
    std::string refusal;
    ASSERT_EQ(JobStarter::ResetCollection(job, refusal), 0) << refusal;
    EXPECT_FALSE(std::filesystem::exists(out_.file("c_skipped.txt")));
    EXPECT_TRUE(std::filesystem::exists(out_.file("other_skipped.txt")));
}
