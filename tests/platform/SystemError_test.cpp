// SystemError: a failure keeps the cause of the call that failed, whatever
// later calls do, and names it in the system's words.
#include "platform/SystemError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/FileSystem.h"
#include "tests/support/TempDir.h"

namespace {

using Cause = SystemError::Cause;

TEST(SystemErrorTest, CausesMapToTheSystemsCodesAndBack) {
    struct Case {
        Cause cause;
        int code;
    } cases[] = {
        {Cause::NotFound, ENOENT},        {Cause::NoSpace, ENOSPC}, {Cause::InputOutput, EIO},
        {Cause::InvalidArgument, EINVAL}, {Cause::TooLarge, EFBIG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        SystemError error = SystemError::Of(c.cause);
        EXPECT_TRUE(error.Failed());
        EXPECT_EQ(error.Code(), c.code);
        EXPECT_EQ(error.GetCause(), c.cause);
        EXPECT_EQ(error.Text(), std::strerror(c.code));
        EXPECT_EQ(SystemError::FromCode(c.code).GetCause(), c.cause);
    }
    // A cause without a name of its own is still a failure, with its text.
    EXPECT_EQ(SystemError::FromCode(EACCES).GetCause(), Cause::Other);
    EXPECT_EQ(SystemError::FromCode(EACCES).Text(), std::strerror(EACCES));
    EXPECT_EQ(SystemError::Of(Cause::Other).Code(), EIO);
}

TEST(SystemErrorTest, NoErrorHasNoCodeAndNoText) {
    for (const SystemError& none :
         {SystemError(), SystemError::FromCode(0), SystemError::Of(Cause::None)}) {
        EXPECT_FALSE(none.Failed());
        EXPECT_EQ(none.Code(), 0);
        EXPECT_EQ(none.GetCause(), Cause::None);
        EXPECT_EQ(none.Text(), "");
    }
}

TEST(SystemErrorTest, TheCauseTakenAtTheFailingCallOutlivesLaterFailures) {
    TempDir dir;
    FileSystem::Status status;
    ASSERT_EQ(FileSystem::Stat(dir.file("missing").c_str(), status), -1);
    const SystemError first = SystemError::Last();
    // A later failure of another kind replaces the thread's last error...
    dir.write("file", "x");
    ASSERT_EQ(FileSystem::MakeFolder(dir.file("file").c_str()), -1);
    EXPECT_EQ(SystemError::Last().Code(), EEXIST);
    // ...but not the value taken at the first one.
    EXPECT_TRUE(first.IsNotFound());
    EXPECT_EQ(first.Text(), std::strerror(ENOENT));
}

TEST(SystemErrorTest, MakeLastHandsTheErrorOnAsTheThreadsLast) {
    SystemError::Of(Cause::NoSpace).MakeLast();
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(SystemError::Last().GetCause(), Cause::NoSpace);
    // A failure that left no cause behind still reads as a failure.
    errno = 0;
    EXPECT_EQ(SystemError::Last().GetCause(), Cause::InputOutput);
}

}  // namespace
