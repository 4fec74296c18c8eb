/*
 * Checks a file wrapper that takes one mode word, derives the access, the sharing and the open
 * flags from it, and keeps the size, position, name and times beside its handle. The cases check
 * which modes create or truncate, how reads past the end are zero-filled while the position still
 * advances, and how writes, seeks and size changes update the cached size. They also cover the
 * process-wide open and close counters and the whole-file ReadFile and WriteFile helpers with
 * narrow and wide names, bytes that are not UTF-8 included.
 */
#include "foundation/DFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tests/support/TempDir.h"

namespace {

TEST(DFileTest, ModeWordGivesAccessSharingAndFlags) {
    struct Case {
        uint32_t mode;
        uint32_t access, share, flags;
    };
    // Each row pairs a raw mode word with the access, sharing and flag sets it must yield;
    // comparing 0x01 with 0x401 shows that the extra bit adds write sharing and lets others write.
    const Case cases[] = {
        {0x01, DFile::kAccessRead, DFile::kShareModeRead,
         DFile::kFlagRead | DFile::kFlagOthersRead},
        {DFile::kModeFileList, DFile::kAccessRead | DFile::kAccessWrite, 0,
         DFile::kFlagRead | DFile::kFlagWrite | DFile::kFlagCreate | DFile::kFlagTruncate},
        {DFile::kModeNewLog, DFile::kAccessWrite, DFile::kShareModeRead,
         DFile::kFlagWrite | DFile::kFlagCreate | DFile::kFlagTruncate | DFile::kFlagOthersRead},
        {DFile::kModeAppendLog, DFile::kAccessWrite, DFile::kShareModeRead,
         DFile::kFlagWrite | DFile::kFlagCreate | DFile::kFlagOthersRead},
        {0x401, DFile::kAccessRead, DFile::kShareModeRead | DFile::kShareModeWrite,
         DFile::kFlagRead | DFile::kFlagOthersRead | DFile::kFlagOthersWrite},
        {0xC6, DFile::kAccessWrite, DFile::kShareModeRead | DFile::kShareModeWrite,
         DFile::kFlagWrite | DFile::kFlagCreate | DFile::kFlagOthersRead | DFile::kFlagOthersWrite},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::string name = dir.write("f.txt", "data");
        DFile file;
        ASSERT_EQ(file.Open(name.c_str(), c.mode), 0) << std::hex << c.mode;
        // GetMode returns the word exactly as it was passed, with the derived parts stored beside
        // it.
        EXPECT_EQ(file.GetMode(), c.mode);
        EXPECT_EQ(file.GetAccess(), c.access) << std::hex << c.mode;
        EXPECT_EQ(file.GetShareMode(), c.share) << std::hex << c.mode;
        EXPECT_EQ(file.GetFlags(), c.flags) << std::hex << c.mode;
    }
}

TEST(DFileTest, CreationAndTruncationRules) {
    struct Case {
        uint32_t mode;
        bool missingOpens;
        std::string existingAfter;
    };
    // Each row opens a missing file and then a five-byte file, recording whether the first open
    // succeeds and what the second leaves in the file.
    const Case cases[] = {
        {0x27, true, ""},        // file list: create or replace
        {0x426, true, ""},       // new log
        {0x406, true, "12345"},  // appended log keeps its contents
        {0x01, false, "12345"},  // read: existing only
        {0x05, false, "12345"},  // create has effect only with write
        {0x22, false, ""},       // truncate without create: existing only
    };
    for (const Case& c : cases) {
        TempDir dir;
        DFile file;
        std::string missing = dir.file("missing.txt");
        EXPECT_EQ(file.Open(missing.c_str(), c.mode) == 0, c.missingOpens) << std::hex << c.mode;
        if (c.missingOpens) {
            EXPECT_EQ(file.GetSize(), 0);
        } else {
            // A failed Open records the system error, leaves it in errno as well, and resets the
            // mode to zero.
            EXPECT_EQ(file.GetLastError(), ENOENT);
            EXPECT_EQ(errno, ENOENT);
            EXPECT_FALSE(file.IsOpen());
            EXPECT_EQ(file.GetMode(), 0u);
        }
        file.Close();
        std::string existing = dir.write("old.txt", "12345");
        // The same object is reused after Close, so each Open has to start from a clean state.
        ASSERT_EQ(file.Open(existing.c_str(), c.mode), 0);
        EXPECT_EQ(file.GetSize(), static_cast<int64_t>(c.existingAfter.size()));
        file.Close();
        EXPECT_EQ(TempDir::read(existing), c.existingAfter) << std::hex << c.mode;
    }
}

TEST(DFileTest, ReadZeroFillsPastTheEndAndAdvancesByTheCount) {
    TempDir dir;
    std::string name = dir.write("ten.bin", "0123456789");
    DFile file;
    ASSERT_EQ(file.Open(name.c_str(), DFile::kRead), 0);
    EXPECT_EQ(file.GetSize(), 10);
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(file.Read(buffer, 6), 6);
    EXPECT_EQ(std::string(buffer, 8), "012345xx");
    std::memset(buffer, 'x', sizeof buffer);
    // Four bytes remain after position 6, so Read returns 4 and zero-fills the other four of the
    // eight asked for.
    EXPECT_EQ(file.Read(buffer, 8), 4);  // only size - position bytes are read
    EXPECT_EQ(std::string(buffer, 8), std::string("6789\0\0\0\0", 8));
    // The position moves by the eight bytes requested, not the four read, so it ends at 14, past
    // the size of 10.
    EXPECT_EQ(file.GetPosition(), 14);
    std::memset(buffer, 'x', sizeof buffer);
    // At or past the end Read returns -1 but still clears the whole buffer.
    EXPECT_EQ(file.Read(buffer, 8), -1);  // at the end
    EXPECT_EQ(std::string(buffer, 8), std::string(8, '\0'));
    EXPECT_EQ(file.Write("no", 2), -1);  // not opened for writing
    EXPECT_EQ(TempDir::read(name), "0123456789");

    DFile writer;
    ASSERT_EQ(writer.Open(dir.file("w.bin").c_str(), DFile::kModeNewLog), 0);
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(writer.Read(buffer, 4), -1);  // not opened for reading
    // A failed read on a write-only file also zeroes the requested bytes.
    EXPECT_EQ(std::string(buffer, 4), std::string(4, '\0'));
}

TEST(DFileTest, WriteSeekAndSetSizeKeepTheCachedSize) {
    TempDir dir;
    std::string name = dir.file("list.txt");
    DFile file;
    ASSERT_EQ(file.Open(name.c_str(), DFile::kModeFileList), 0);
    EXPECT_EQ(file.Write("abc", 3), 3);
    EXPECT_EQ(file.GetSize(), 3);
    // A position past four gigabytes: 64-bit all the way through.
    const int64_t far = (int64_t{1} << 32) + 7;
    // Seeking past the end is allowed; the write that follows extends the file, so the cached size
    // becomes that position plus one.
    EXPECT_EQ(file.Seek(far), 0);
    EXPECT_EQ(file.Write("z", 1), 1);
    EXPECT_EQ(file.GetSize(), far + 1);
    EXPECT_EQ(file.Seek(1), 0);
    EXPECT_EQ(file.Write("B", 1), 1);
    EXPECT_EQ(file.GetSize(), far + 1);  // writing inside leaves the size alone
    // SetSize cuts the file to four bytes and moves the position to the new end; byte 3 comes from
    // the zero-filled gap left by the far seek, and "d" lands at offset 4.
    EXPECT_EQ(file.SetSize(4), 0);
    EXPECT_EQ(file.GetSize(), 4);
    EXPECT_EQ(file.GetPosition(), 4);
    EXPECT_EQ(file.Write("d", 1), 1);
    // A negative position is refused with -1 and EINVAL.
    EXPECT_EQ(file.Seek(-1), -1);
    EXPECT_EQ(file.GetLastError(), EINVAL);
    file.Close();
    EXPECT_EQ(TempDir::read(name), std::string("aBc\0d", 5));

    // An appended log: the existing contents stay and the log seeks to the end.
    DFile log;
    ASSERT_EQ(log.Open(name.c_str(), DFile::kModeAppendLog), 0);
    // Append mode keeps the old bytes, and the explicit seek to the size places the write after
    // them.
    ASSERT_EQ(log.Seek(log.GetSize()), 0);
    EXPECT_EQ(log.Write("\r\n", 2), 2);
    // Seven is already the size after the write, so this SetSize leaves the contents as they are.
    EXPECT_EQ(log.SetSize(7), 0);
    log.Close();
    EXPECT_EQ(TempDir::read(name), std::string("aBc\0d\r\n", 7));

    DFile reader;
    ASSERT_EQ(reader.Open(name.c_str(), DFile::kRead), 0);
    // SetSize needs write access, and the failure leaves the cached size at 7.
    EXPECT_EQ(reader.SetSize(0), -1);  // not opened for writing
    EXPECT_EQ(reader.GetSize(), 7);
}

TEST(DFileTest, TimesCountersCloseAndForget) {
    TempDir dir;
    std::string name = dir.write("t.txt", "x");
    struct timespec times[2] = {{1614834367, 0}, {1614834367, 0}};  // 2021-03-04 05:06:07
    // Sets the access and modification times to the same value so both getters can be checked
    // against it.
    ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
    int32_t opens = DFile::OpenCount();
    int32_t closes = DFile::CloseCount();
    {
        DFile file;
        ASSERT_EQ(file.Open(name.c_str(), DFile::kRead), 0);
        const DCompactTime& m = file.GetModified();
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", m.year, m.month, m.day,
                      m.hour, m.minute, m.second);
        EXPECT_STREQ(text, "2021-03-04 05:06:07");
        // The last-accessed time comes back as seconds since the epoch, while the modified time
        // comes split into fields.
        EXPECT_EQ(file.GetLastAccessed(), 1614834367);
        EXPECT_GE(file.GetCreated().year, 2021);
        EXPECT_EQ(file.GetName(), name.c_str());
        // Opening again closes the first handle.
        ASSERT_EQ(file.Open(name.c_str(), DFile::kRead), 0);
        EXPECT_EQ(DFile::CloseCount(), closes + 1);
    }  // the destructor closes
    // Two opens and two closes: the second Open closed the first handle, and the destructor closed
    // the second.
    EXPECT_EQ(DFile::OpenCount(), opens + 2);
    EXPECT_EQ(DFile::CloseCount(), closes + 2);

    DFile file;
    ASSERT_EQ(file.Open(name.c_str(), DFile::kModeAppendLog), 0);
    // Forget drops the handle and resets the name, size, mode and flags, after which writes are
    // refused.
    file.Forget();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.GetSize(), 0);
    EXPECT_EQ(file.GetName(), "");
    EXPECT_EQ(file.GetMode(), 0u);
    EXPECT_EQ(file.GetFlags(), 0u);
    EXPECT_EQ(file.Write("x", 1), -1);
}

TEST(DFileTest, NonAsciiNamesReachTheFileSystemAsUtf8) {
    TempDir dir;
    // Cyrillic, CJK and a character beyond U+FFFF.
    const std::string name = dir.file("\xd0\x94\xd0\xb0 \xe6\x97\xa5 \xf0\x9f\x93\x84.txt");
    DFile file;
    ASSERT_EQ(file.Open(name.c_str(), DFile::kModeFileList), 0);
    EXPECT_EQ(file.Write("ok", 2), 2);
    file.Close();
    EXPECT_EQ(TempDir::read(name), "ok");

    // The wide whole-file calls keep every name the file system can hold,
    // bytes that are not UTF-8 included.
    for (const std::string& leaf :
         {std::string("\xd0\x94 \xf0\x9f\x93\x84.xml"), std::string("raw\xff\xfe.xml")}) {
        const std::string full = dir.file(leaf);
        ASSERT_EQ(WriteFile(DString("<x/>"), DWString(full.c_str()), false), 0) << leaf;
        EXPECT_EQ(TempDir::read(full), "<x/>") << leaf;
        DString text;
        EXPECT_EQ(ReadFile(text, DWString(full.c_str())), 0) << leaf;
        EXPECT_EQ(text.str(), "<x/>") << leaf;
    }
}

TEST(DFileTest, ReadFileWholeAndBoundedWithFourNuls) {
    TempDir dir;
    std::string hundred;
    for (int i = 0; i < 100; ++i) hundred.push_back(static_cast<char>('a' + i % 26));
    hundred[50] = '\0';
    std::string name = dir.write("h.bin", hundred);
    struct Case {
        int64_t maximum;
        std::string expected;
    };
    // A maximum of -1 means no limit, 10 reads a prefix, 0 reads nothing, and a limit past the
    // size reads the whole file; the NUL at offset 50 is kept because lengths count bytes.
    const Case cases[] = {{-1, hundred}, {10, hundred.substr(0, 10)}, {0, ""}, {1000, hundred}};
    for (const Case& c : cases) {
        DString text("stale");
        EXPECT_EQ(ReadFile(text, DWString(name.c_str()), c.maximum), 0);
        EXPECT_EQ(text.str(), c.expected) << c.maximum;
        // ReadFile leaves four zero bytes after the text inside the buffer, even when nothing was
        // read.
        EXPECT_GE(text.Capacity(), text.Length() + 4);
        EXPECT_EQ(std::string(text.c_str() + text.Length(), 4), std::string(4, '\0'));
    }
    DString text("stale");
    // For a missing file or a folder, ReadFile returns -1 and clears the old text rather than
    // leaving it.
    EXPECT_EQ(ReadFile(text, dir.file("missing").c_str()), -1);
    EXPECT_EQ(text.Length(), 0);
    EXPECT_EQ(ReadFile(text, dir.path().c_str()), -1);  // a folder
    EXPECT_EQ(text.Length(), 0);
}

TEST(DFileTest, WriteFileReplacesOrAppends) {
    TempDir dir;
    std::string name = dir.write("state.xml", "old and longer contents");
    // The third argument selects append; false replaces the longer old contents entirely.
    EXPECT_EQ(WriteFile(DString("<a/>\r\n"), DWString(name.c_str()), false), 0);
    EXPECT_EQ(TempDir::read(name), "<a/>\r\n");
    EXPECT_EQ(WriteFile(DString("<b/>\r\n"), name.c_str(), true), 0);
    EXPECT_EQ(TempDir::read(name), "<a/>\r\n<b/>\r\n");
    std::string fresh = dir.file("new.txt");
    // Append also creates a file that does not exist yet.
    EXPECT_EQ(WriteFile(DString("x"), fresh.c_str(), true), 0);
    EXPECT_EQ(TempDir::read(fresh), "x");
    // Neither mode creates missing folders.
    EXPECT_EQ(WriteFile(DString("x"), dir.file("no/such/file").c_str(), false), -1);
    EXPECT_EQ(WriteFile(DString("x"), dir.file("no/such/file").c_str(), true), -1);
}

}  // namespace
