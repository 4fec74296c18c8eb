/*
 * Tests FileLock within one process and across forked ones. Only one owner can hold a path at a
 * time. Release and destruction free it, a move hands it to the new object, and a killed holder
 * lets it go. A lock file that cannot be created gives Failed, with the path and the system's
 * message in Error.
 */
#include "platform/FileLock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"

namespace {

// Runs TryAcquire in a child process: its exit code is 0 for Acquired, 1 for
// Busy, 2 for Failed.
int TryInChild(const std::string& path) {
    // The child ends with _exit, so it runs no atexit handlers or test framework teardown of the
    // parent's copy; a child ended by a signal gives -1.
    const pid_t pid = fork();
    if (pid == 0) {
        FileLock lock;
        const FileLock::Result r = lock.TryAcquire(path.c_str());
        _exit(r == FileLock::Result::Acquired ? 0 : r == FileLock::Result::Busy ? 1 : 2);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FileLockTest, OneHolderAtATimeInThisProcessAndOthers) {
    TempDir dir;
    const std::string path = dir.file("c_state.xml.lock");
    FileLock first;
    ASSERT_EQ(first.TryAcquire(path.c_str()), FileLock::Result::Acquired) << first.Error();
    EXPECT_TRUE(first.IsHeld());
    EXPECT_TRUE(std::filesystem::exists(path));

    // A second owner in the same process is refused, and so is another process.
    FileLock second;
    EXPECT_EQ(second.TryAcquire(path.c_str()), FileLock::Result::Busy);
    EXPECT_FALSE(second.IsHeld());
    EXPECT_NE(second.Error().find(path), std::string::npos) << second.Error();
    EXPECT_EQ(TryInChild(path), 1);

    // Released, it can be taken again; the file stays.
    first.Release();
    EXPECT_FALSE(first.IsHeld());
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(TryInChild(path), 0);
    EXPECT_EQ(second.TryAcquire(path.c_str()), FileLock::Result::Acquired) << second.Error();

    // A moved lock stays held by its new owner; destruction releases it.
    {
        // The child check after the closing brace is what shows that the moved-to object's
        // destructor freed the path.
        FileLock moved(std::move(second));
        EXPECT_TRUE(moved.IsHeld());
        EXPECT_FALSE(second.IsHeld());
        EXPECT_EQ(TryInChild(path), 1);
    }
    EXPECT_EQ(TryInChild(path), 0);
}

TEST(FileLockTest, AHolderKilledOutrightLetsTheLockGo) {
    TempDir dir;
    const std::string path = dir.file("job.lock");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    // The holder reports through the pipe whether it got the lock. It then waits in pause forever,
    // so only SIGKILL ends it, and neither Release nor a destructor runs.
    if (holder == 0) {
        FileLock lock;
        const char ok = lock.TryAcquire(path.c_str()) == FileLock::Result::Acquired ? 'y' : 'n';
        (void)!write(ready[1], &ok, 1);
        for (;;) pause();
    }
    close(ready[1]);
    char ok = 0;
    // Blocking on this read makes sure the holder has tried the lock before this process does.
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    close(ready[0]);
    ASSERT_EQ(ok, 'y');
    FileLock mine;
    EXPECT_EQ(mine.TryAcquire(path.c_str()), FileLock::Result::Busy);
    kill(holder, SIGKILL);
    // Reaping the killed child before retrying makes sure its process, and the descriptors that
    // held the lock, are gone.
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(mine.TryAcquire(path.c_str()), FileLock::Result::Acquired) << mine.Error();
}

TEST(FileLockTest, AFileThatCannotBeMadeFailsWithItsCause) {
    TempDir dir;
    const std::string path = dir.file("no/such/folder/job.lock");
    FileLock lock;
    EXPECT_EQ(lock.TryAcquire(path.c_str()), FileLock::Result::Failed);
    EXPECT_FALSE(lock.IsHeld());
    EXPECT_NE(lock.Error().find(path), std::string::npos) << lock.Error();
    // The error text includes the system's message for a missing folder, not only the path.
    EXPECT_NE(lock.Error().find("No such file"), std::string::npos) << lock.Error();
}

}  // namespace
