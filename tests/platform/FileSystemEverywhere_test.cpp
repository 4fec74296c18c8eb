// FileSystem calls whose fixtures need nothing but files, tried on every
// system the programs are built for: the form of a path from the user, and
// what a lock file tells a writer that wants it.
#include <gtest/gtest.h>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <string>

#include "platform/FileSystem.h"
#include "tests/support/TempDir.h"

namespace {

using FileSystem::LockFileState;

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

TEST(WrittenForm, APathFromTheUserTakesTheSeparatorsOfThePathsHandedUp) {
    struct Case {
        const char* label;
        const char* path;
        const char* windows;    // what Windows makes of it
        const char* elsewhere;  // where "\" belongs to a name
    };
    const Case cases[] = {
        {"drive path", "C:\\data\\docs", "C:/data/docs", "C:\\data\\docs"},
        {"mixed, trailing separator", "C:\\data/docs\\sub/", "C:/data/docs/sub/",
         "C:\\data/docs\\sub/"},
        {"relative", "data\\docs", "data/docs", "data\\docs"},
        {"already written so", "C:/data/docs", "C:/data/docs", "C:/data/docs"},
        {"from the root", "/srv/data", "/srv/data", "/srv/data"},
        {"network path keeps its backslashes", "\\\\server\\share/sub\\a.txt",
         "\\\\server\\share\\sub\\a.txt", "\\\\server\\share/sub\\a.txt"},
        {"long-path name", "\\\\?\\C:\\data/x", "\\\\?\\C:\\data\\x", "\\\\?\\C:\\data/x"},
        {"network path written with slashes", "//server/share\\x", "//server/share/x",
         "//server/share\\x"},
        {"empty", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileSystem::WrittenForm(c.path), kWindows ? c.windows : c.elsewhere) << c.label;
    }
}

// Holds a file the way a database writer holds its lock file on this
// system: an fcntl write lock on the first byte of an open file on POSIX,
// an open for writing that lets others only read on Windows.
class LockHolder {
  public:
    explicit LockHolder(const std::string& path) {
#ifdef _WIN32
        handle_ = CreateFileW(std::filesystem::path(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        held_ = handle_ != INVALID_HANDLE_VALUE;
#else
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 0;
        lock.l_len = 1;
        held_ = fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &lock) == 0;
#endif
    }
    ~LockHolder() {
#ifdef _WIN32
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
#else
        if (fd_ >= 0) ::close(fd_);
#endif
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    bool held() const { return held_; }

  private:
#ifdef _WIN32
    HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
    int fd_ = -1;
#endif
    bool held_ = false;
};

TEST(ProbeLockFile, TellsAHeldLockFromAFreeOneAndFromOneThatCannotBeTaken) {
    TempDir dir;
    const std::string lock = dir.write("flintlock", "kept");
    std::filesystem::create_directory(dir.file("folder"));
    EXPECT_EQ(FileSystem::ProbeLockFile(lock.c_str()), LockFileState::Free);
    {
        LockHolder holder(lock);
        ASSERT_TRUE(holder.held());
        EXPECT_EQ(FileSystem::ProbeLockFile(lock.c_str()), LockFileState::Held);
    }
    EXPECT_EQ(FileSystem::ProbeLockFile(lock.c_str()), LockFileState::Free);
    EXPECT_EQ(FileSystem::ProbeLockFile(dir.file("folder").c_str()), LockFileState::Unusable);
    EXPECT_EQ(FileSystem::ProbeLockFile(dir.file("missing").c_str()), LockFileState::Unusable);
    // The probe looks without creating or changing anything.
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
    EXPECT_EQ(TempDir::read(lock), "kept");
}

}  // namespace
