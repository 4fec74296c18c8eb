/*
 * Tests FolderReader by listing real folders. Open, or the constructor, starts a listing, and Next
 * fills a FolderEntry until it returns false. LastError holds the errno of the last failure, or 0
 * when there was none. Each entry carries a name, type, size, modification time and a link flag.
 */
#include "platform/FolderReader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <sstream>
#include <string>

#include "tests/support/TempDir.h"

namespace {

// Gives each entry type a word for the listing; the return after the switch covers a value outside
// the enumeration.
const char* TypeName(FileSystem::EntryType type) {
    switch (type) {
        case FileSystem::EntryType::File:
            return "file";
        case FileSystem::EntryType::Folder:
            return "folder";
        case FileSystem::EntryType::SymlinkToFolder:
            return "link-to-folder";
        case FileSystem::EntryType::Other:
            return "other";
    }
    return "?";
}

// Lists a folder as sorted "name type size" lines.
std::string Listing(const std::string& path) {
    FolderReader reader;
    EXPECT_EQ(reader.Open(path.c_str()), 0);
    // A map keyed by name sorts the lines, since the reader returns entries in the file system's
    // order.
    std::map<std::string, std::string> lines;
    FolderEntry entry;
    while (reader.Next(entry)) {
        std::ostringstream line;
        line << entry.name << " " << TypeName(entry.type) << " " << entry.size
             << (entry.link ? " link" : "");
        lines[entry.name] = line.str();
    }
    // A listing that simply ran out leaves LastError at 0, which tells the end of entries apart
    // from a read failure.
    EXPECT_EQ(reader.LastError(), 0);
    std::string out;
    for (const auto& [name, line] : lines) out += line + "\n";
    return out;
}

TEST(FolderReaderTest, ReportsEveryEntryWithItsType) {
    TempDir dir;
    dir.write("a.txt", "hello");
    dir.write("empty.txt", "");
    dir.write("sub/inner.txt", "x");
    ASSERT_EQ(::symlink(dir.file("sub").c_str(), dir.file("to-sub").c_str()), 0);
    ASSERT_EQ(::symlink(dir.file("a.txt").c_str(), dir.file("to-a").c_str()), 0);
    ASSERT_EQ(::symlink(dir.file("gone").c_str(), dir.file("dangling").c_str()), 0);
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    dir.write("\xe6\x97\xa5\xe6\x9c\xac.doc", "abc");
    dir.write(std::string("raw\xff.bin"), "ab");

    // Links take their target's type and size and add the link mark, a dangling link is other, the
    // dot entries are folders of size 0, and names with any bytes come back unchanged.
    EXPECT_EQ(Listing(dir.path()),
              ". folder 0\n"
              ".. folder 0\n"
              "a.txt file 5\n"
              "dangling other 0 link\n"
              "empty.txt file 0\n"
              "pipe other 0\n"
              "raw\xff.bin file 2\n"
              "sub folder 0\n"
              "to-a file 5 link\n"
              "to-sub link-to-folder 0 link\n"
              "\xe6\x97\xa5\xe6\x9c\xac.doc file 3\n");
}

TEST(FolderReaderTest, SizesAndTimesAreSixtyFourBit) {
    TempDir dir;
    std::string big = dir.write("big.bin", "");
    // truncate sets the size just over five gigabytes, so a 32-bit size field would report it
    // wrongly.
    ASSERT_EQ(::truncate(big.c_str(), (int64_t{5} << 30) + 1), 0);
    FolderReader reader(dir.path().c_str());
    FolderEntry entry;
    bool found = false;
    while (reader.Next(entry)) {
        if (entry.name != "big.bin") continue;
        found = true;
        EXPECT_EQ(entry.size, (int64_t{5} << 30) + 1);
        EXPECT_GT(entry.modified, 1600000000);
    }
    EXPECT_TRUE(found);
}

TEST(FolderReaderTest, MissingFolderAndFileFailToOpen) {
    TempDir dir;
    std::string file = dir.write("f.txt", "x");
    FolderReader reader;
    EXPECT_EQ(reader.Open(dir.file("missing").c_str()), -1);
    EXPECT_EQ(reader.LastError(), ENOENT);
    EXPECT_EQ(reader.Open(file.c_str()), -1);
    EXPECT_EQ(reader.LastError(), ENOTDIR);
    FolderEntry entry;
    // After a failed Open, Next returns false at once.
    EXPECT_FALSE(reader.Next(entry));
}

}  // namespace
