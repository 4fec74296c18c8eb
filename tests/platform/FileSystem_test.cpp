/*
 * Tests the POSIX side of the FileSystem wrapper on real files in temporary folders. It covers
 * Open's creation modes, positioned reads and writes past four gigabytes, entry types from Stat,
 * folder calls, RealPath, atomic whole-file writes, whole-file reads and the current folder.
 * Failing calls are checked to return -1 or kInvalidHandle with errno set, and output strings to
 * be emptied on failure.
 */
#include "platform/FileSystem.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/ScopedCurrentFolder.h"
#include "tests/support/TempDir.h"

namespace {

using FileSystem::Creation;
using FileSystem::OpenOptions;

// Each creation mode is tried on a missing file, where only the modes that may create succeed, and
// on a file holding "old", where only the truncating modes empty it.
TEST(FileSystemTest, CreationRulesOnMissingAndExistingFiles) {
    struct Case {
        Creation creation;
        bool missingOpens;
        std::string existingAfter;  // contents of a file holding "old" after open
    };
    const Case cases[] = {
        {Creation::OpenExisting, false, "old"},
        {Creation::OpenAlways, true, "old"},
        {Creation::CreateAlways, true, ""},
        {Creation::TruncateExisting, false, ""},
    };
    for (const Case& c : cases) {
        // A fresh TempDir for each case keeps a file made by one mode from being the missing file
        // of the next.
        TempDir dir;
        std::string missing = dir.file("missing.txt");
        FileSystem::Handle h =
            FileSystem::Open(missing.c_str(), OpenOptions{true, true, c.creation});
        EXPECT_EQ(h != FileSystem::kInvalidHandle, c.missingOpens) << static_cast<int>(c.creation);
        if (h != FileSystem::kInvalidHandle) {
            EXPECT_EQ(FileSystem::Close(h), 0);
        } else {
            EXPECT_EQ(errno, ENOENT);
        }
        std::string existing = dir.write("old.txt", "old");
        h = FileSystem::Open(existing.c_str(), OpenOptions{false, true, c.creation});
        ASSERT_NE(h, FileSystem::kInvalidHandle);
        FileSystem::Close(h);
        EXPECT_EQ(TempDir::read(existing), c.existingAfter) << static_cast<int>(c.creation);
    }
}

TEST(FileSystemTest, PositionedReadWriteAndSizeBeyondFourGigabytes) {
    TempDir dir;
    std::string name = dir.file("sparse.bin");
    FileSystem::Handle h =
        FileSystem::Open(name.c_str(), OpenOptions{true, true, Creation::CreateAlways});
    ASSERT_NE(h, FileSystem::kInvalidHandle);
    // far is 4294967301, past what 32 bits hold; a 32-bit offset would have written at byte 5 and
    // given a size of 9.
    const int64_t far = (int64_t{1} << 32) + 5;
    EXPECT_EQ(FileSystem::WriteAt(h, "tail", 4, far), 4);
    FileSystem::Status status;
    ASSERT_EQ(FileSystem::StatHandle(h, status), 0);
    EXPECT_EQ(status.size, far + 4);
    char buffer[8] = {};
    // Eight bytes are asked for, but the file ends four bytes after far.
    EXPECT_EQ(FileSystem::ReadAt(h, buffer, 8, far), 4);  // short only at the end
    EXPECT_EQ(std::string(buffer, 4), "tail");
    // SetEnd shrinks the file to 3 bytes, dropping the written tail and the hole before it.
    EXPECT_EQ(FileSystem::SetEnd(h, 3), 0);
    ASSERT_EQ(FileSystem::StatHandle(h, status), 0);
    EXPECT_EQ(status.size, 3);
    EXPECT_EQ(FileSystem::Close(h), 0);
}

TEST(FileSystemTest, StatReportsTypesAndRefusesToOpenNonFiles) {
    TempDir dir;
    std::string file = dir.write("a.txt", "12345");
    std::string folder = dir.file("sub");
    ASSERT_EQ(FileSystem::MakeFolder(folder.c_str()), 0);
    std::string link = dir.file("link");
    // The link points at a folder, so Stat must report it as SymlinkToFolder rather than following
    // it into Folder.
    ASSERT_EQ(::symlink(folder.c_str(), link.c_str()), 0);
    std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    FileSystem::Status status;
    ASSERT_EQ(FileSystem::Stat(file.c_str(), status), 0);
    EXPECT_EQ(status.type, FileSystem::EntryType::File);
    EXPECT_EQ(status.size, 5);
    EXPECT_GT(status.modified, 0);
    ASSERT_EQ(FileSystem::Stat(folder.c_str(), status), 0);
    EXPECT_EQ(status.type, FileSystem::EntryType::Folder);
    ASSERT_EQ(FileSystem::Stat(link.c_str(), status), 0);
    EXPECT_EQ(status.type, FileSystem::EntryType::SymlinkToFolder);
    ASSERT_EQ(FileSystem::Stat(fifo.c_str(), status), 0);
    EXPECT_EQ(status.type, FileSystem::EntryType::Other);
    EXPECT_EQ(status.size, 0);

    // Reading a pipe without a writer must fail at once, not block.
    EXPECT_EQ(FileSystem::Open(fifo.c_str(), OpenOptions{true, false, Creation::OpenExisting}),
              FileSystem::kInvalidHandle);
    // Opening a folder for reading is refused with EISDIR rather than handing back a handle.
    EXPECT_EQ(FileSystem::Open(folder.c_str(), OpenOptions{true, false, Creation::OpenExisting}),
              FileSystem::kInvalidHandle);
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(FileSystem::Stat(dir.file("none").c_str(), status), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST(FileSystemTest, FolderOperations) {
    TempDir dir;
    std::string deep = dir.file("a/b/c");
    // MakeFolder makes a single level: it fails with ENOENT when the parent is missing and with
    // EEXIST on a second call, while MakeFolders makes every missing level.
    EXPECT_EQ(FileSystem::MakeFolder(deep.c_str()), -1);  // one level only
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(FileSystem::MakeFolders(deep.c_str()), 0);
    EXPECT_TRUE(FileSystem::IsFolder(deep.c_str()));
    EXPECT_EQ(FileSystem::MakeFolder(deep.c_str()), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(FileSystem::RemoveFolder(deep.c_str()), 0);
    EXPECT_FALSE(FileSystem::Exists(deep.c_str()));

    std::string from = dir.write("from.txt", "new");
    std::string to = dir.write("to.txt", "old");
    EXPECT_EQ(FileSystem::Rename(from.c_str(), to.c_str()), 0);
    EXPECT_EQ(TempDir::read(to), "new");
    EXPECT_EQ(FileSystem::Remove(to.c_str()), 0);
    // A second Remove fails, so a missing file is reported, not treated as already done.
    EXPECT_EQ(FileSystem::Remove(to.c_str()), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST(FileSystemTest, RealPathResolvesLinksDotsAndDotDots) {
    TempDir dir;
    std::string real;
    // The temporary folder is resolved first, because its own path may pass through a link, and
    // the expected results are built from that resolved form.
    ASSERT_EQ(FileSystem::RealPath(dir.path().c_str(), real), 0);
    dir.write("a/target.txt", "x");
    std::filesystem::create_symlink(real + "/a/target.txt", dir.file("link"));
    std::filesystem::create_directory_symlink(real + "/a", dir.file("folder-link"));
    std::string out;
    EXPECT_EQ(FileSystem::RealPath(dir.file("link").c_str(), out), 0);
    EXPECT_EQ(out, real + "/a/target.txt");
    EXPECT_EQ(FileSystem::RealPath(dir.file("folder-link/../a/./target.txt").c_str(), out), 0);
    EXPECT_EQ(out, real + "/a/target.txt");
    std::filesystem::create_symlink(dir.file("gone"), dir.file("dangling"));
    // A link to a missing target fails with ENOENT and empties out, which still held the previous
    // call's result.
    EXPECT_EQ(FileSystem::RealPath(dir.file("dangling").c_str(), out), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(out.empty());
}

TEST(FileSystemTest, WriteFileAtomicallyReplacesWholeFileAndKeepsPermissions) {
    TempDir dir;
    std::string target = dir.write("state.xml", "old contents that are longer");
    // Mode 0640 is set first, so the check below shows the replacement took on the old file's
    // permissions.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_EQ(FileSystem::WriteFileAtomically(target.c_str(), "new"), 0);
    EXPECT_EQ(TempDir::read(target), "new");
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    std::string fresh = dir.file("fresh.xml");
    // The embedded zero byte checks that contents are written by length, not up to the first zero.
    ASSERT_EQ(FileSystem::WriteFileAtomically(fresh.c_str(), std::string("a\0b", 3)), 0);
    EXPECT_EQ(TempDir::read(fresh), std::string("a\0b", 3));

    // Only the targets remain: no temporary file is left beside them.
    int count = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++count;
    }
    EXPECT_EQ(count, 2);

    // A target in a missing folder fails and leaves nothing behind.
    EXPECT_EQ(FileSystem::WriteFileAtomically(dir.file("no/such.xml").c_str(), "x"), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST(FileSystemTest, ReadWholeFileKeepsBytesAndUtf8Names) {
    TempDir dir;
    // CR LF, a zero byte and 0xff are here so that any text-mode conversion or zero-terminated
    // handling would change the bytes read back.
    std::string bytes("line\r\n\0\xff end", 12);
    std::string name = dir.write("na\xc3\xafve \xe2\x82\xac.txt", bytes);
    // out starts non-empty to show that a successful read replaces it and a failed one empties it.
    std::string out = "stale";
    ASSERT_EQ(FileSystem::ReadWholeFile(name.c_str(), out), 0);
    EXPECT_EQ(out, bytes);
    EXPECT_EQ(FileSystem::ReadWholeFile(dir.file("missing").c_str(), out), -1);
    EXPECT_EQ(out, "");
}

}  // namespace

namespace {

TEST(FileSystemTest, CurrentFolderIsTheProcesssOwn) {
    TempDir dir;
    std::string folder;
    {
        ScopedCurrentFolder inDir(dir.path());
        ASSERT_EQ(FileSystem::CurrentFolder(folder), 0);
        // The expected folder is canonicalised, because the reported current folder is the
        // resolved path.
        EXPECT_EQ(folder, std::filesystem::canonical(dir.path()).string());
    }
    ASSERT_EQ(FileSystem::CurrentFolder(folder), 0);
    EXPECT_EQ(folder, std::filesystem::current_path().string());
}

}  // namespace
