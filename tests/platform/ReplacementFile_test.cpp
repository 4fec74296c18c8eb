// ReplacementFile: the target holds its old contents or all of the new ones,
// never a part; a failure leaves it as it was, nothing beside it, and names
// its first cause.
#include "platform/ReplacementFile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

std::vector<std::string> Names(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Files this process writes may not grow past limit bytes while it lives;
// a write beyond fails with "File too large" instead of raising a signal.
class ScopedFileSizeLimit {
  public:
    explicit ScopedFileSizeLimit(rlim_t limit) {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit lowered = previous_;
        lowered.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~ScopedFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

  private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST(ReplacementFileTest, PiecesReplaceTheTargetOnlyAtCommit) {
    TempDir dir;
    std::string target = dir.write("state.xml", "old");
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    ReplacementFile file;
    ASSERT_FALSE(file.Begin(target.c_str()).Failed());
    EXPECT_FALSE(file.Write("new ").Failed());
    EXPECT_FALSE(file.Write(std::string("con\0tents", 9)).Failed());
    EXPECT_EQ(TempDir::read(target), "old");
    ASSERT_FALSE(file.Commit().Failed());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(TempDir::read(target), std::string("new con\0tents", 13));
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(Names(dir), std::vector<std::string>{"state.xml"});
}

TEST(ReplacementFileTest, AbandonedContentsLeaveTheTargetAndNothingBeside) {
    TempDir dir;
    std::string target = dir.write("library.ilb", "old");
    {
        ReplacementFile dropped;
        ASSERT_FALSE(dropped.Begin(target.c_str()).Failed());
        ASSERT_FALSE(dropped.Write("half").Failed());
        // Goes out of scope uncommitted, as when the writer gives up.
    }
    ReplacementFile file;
    ASSERT_FALSE(file.Begin(target.c_str()).Failed());
    ASSERT_FALSE(file.Write("other").Failed());
    file.Abandon();
    EXPECT_EQ(TempDir::read(target), "old");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"library.ilb"});
}

TEST(ReplacementFileTest, AFailedWriteKeepsTheOldFileAndItsFirstCause) {
    TempDir dir;
    std::string target = dir.write("skipped.txt", "old report");
    ReplacementFile file;
    ASSERT_FALSE(file.Begin(target.c_str()).Failed());
    {
        ScopedFileSizeLimit limit(16);
        SystemError error = file.Write(std::string(64, 'x'));
        EXPECT_EQ(error.GetCause(), SystemError::Cause::TooLarge);
    }
    // The limit is gone: a later write would succeed, but the contents are
    // already short, so the first cause stands to the end.
    EXPECT_EQ(file.Write("more").GetCause(), SystemError::Cause::TooLarge);
    SystemError error = file.Commit();
    EXPECT_EQ(error.GetCause(), SystemError::Cause::TooLarge);
    EXPECT_EQ(error.Text(), std::strerror(EFBIG));
    EXPECT_EQ(TempDir::read(target), "old report");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"skipped.txt"});
}

TEST(ReplacementFileTest, FailuresToStartOrToCommitNameTheirCause) {
    TempDir dir;
    ReplacementFile file;
    EXPECT_TRUE(file.Begin(dir.file("no/such/state.xml").c_str()).IsNotFound());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Begin("").GetCause(), SystemError::Cause::InvalidArgument);

    // A folder of the target's name cannot be replaced by a file.
    std::filesystem::create_directory(dir.file("state.xml"));
    dir.write("state.xml/inside", "kept");
    ASSERT_FALSE(file.Begin(dir.file("state.xml").c_str()).Failed());
    ASSERT_FALSE(file.Write("new").Failed());
    SystemError error = file.Commit();
    EXPECT_EQ(error.Code(), EISDIR);
    EXPECT_EQ(TempDir::read(dir.file("state.xml/inside")), "kept");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"state.xml"});
}

}  // namespace
