// Network paths (\\server\share\rest) opened through the mounts and shared
// folders that serve them: how a path is resolved, that every file call of
// the platform takes it, and when the mount table is read again.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/FolderReader.h"
#include "platform/NetworkShares.h"
#include "platform/SystemInfo.h"
#include "tests/support/ScopedCurrentFolder.h"
#include "tests/support/ScopedNetworkSources.h"
#include "tests/support/TempDir.h"

namespace {

using FileSystem::Creation;
using FileSystem::OpenOptions;

// A machine whose mounts and shares all lie in one temporary folder:
//   cases    //server/cases, with a local file system mounted on cases/local
//   data     //server/cases/Data, a folder of the same share mounted apart
//   nfsroot  the whole of the nfs server filer
//   stack    //old/share, hidden by a local file system mounted on top
//   evidence the folder of this computer's share "Evidence"
class NetworkMachine {
  public:
    // The machine's folder holds the mount table and share configuration that NetworkShares reads
    // in place of the host's. The computer name is also fixed, so no case depends on the real
    // machine.
    NetworkMachine() {
        dir.write("cases/sub/a.txt", "alpha");
        // Order matters: the ext4 line on stack follows the cifs one, so it is the mount on top
        // and hides //old/share, while cases/local is a local file system mounted inside the cases
        // share.
        std::string table = MountLine(22, "/", "ext4", "/dev/sda1") +
                            MountLine(30, dir.file("cases"), "cifs", "//server/cases") +
                            MountLine(31, dir.file("cases/local"), "ext4", "/dev/sdb1") +
                            MountLine(32, dir.file("data"), "cifs", "//server/cases/Data") +
                            MountLine(33, dir.file("nfsroot"), "nfs", "filer:/") +
                            MountLine(34, dir.file("stack"), "cifs", "//old/share") +
                            MountLine(35, dir.file("stack"), "ext4", "/dev/sdc1");
        sources.mountInfo = dir.write("mountinfo", table);
        sources.sambaConfig =
            dir.write("smb.conf", "[Evidence]\n   path = " + dir.file("evidence") + "\n");
        sources.userShareFolder = dir.file("usershares");
        // A fixed name lets paths to this computer's own shares be tested without depending on the
        // host name.
        sources.computerName = "EVIDENCEPC";
    }

    TempDir dir;
    NetworkShares::Sources sources;
};

struct ResolveCase {
    const char* label;
    std::string path;
    std::string local;  // below the machine's folder; "" when it fails
    int error;          // errno of a failure
};

// GoogleTest prints the case's label in names and failure messages instead of dumping the struct's
// bytes.
void PrintTo(const ResolveCase& c, std::ostream* os) {
    *os << c.label;
}

class LocalPathCase : public testing::TestWithParam<ResolveCase> {};

TEST_P(LocalPathCase, ResolvesThroughTheServingMountOrShare) {
    // Each case builds its own machine and puts its sources in force for the scope, so cached
    // mounts from one case cannot answer another.
    NetworkMachine machine;
    ScopedNetworkSources use(machine.sources);
    const ResolveCase& c = GetParam();
    // out starts stale and errno at 0, so each failure is seen to empty out and to set errno
    // itself.
    std::string out = "stale";
    errno = 0;
    int rc = NetworkShares::LocalPath(c.path.c_str(), out);
    if (c.local.empty()) {
        EXPECT_EQ(rc, -1);
        EXPECT_EQ(errno, c.error);
        EXPECT_EQ(out, "");
    } else {
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(out, machine.dir.file(c.local));
    }
}

// Server and share match regardless of case, while the rest of the path keeps its case. Either
// slash separates, and empty parts and single dots are dropped. Any .. part is refused with
// EACCES, even one that stays inside the share. The longest matching network name wins, so the
// data mount serves \\server\cases\data. A mount of a server's root serves every share as a
// subfolder. A local file system inside the share, or a later mount on the same point, hides the
// share and gives ENOENT. Only exactly two leading backslashes make a network path.
INSTANTIATE_TEST_SUITE_P(
    Paths, LocalPathCase,
    testing::Values(
        ResolveCase{"FileOnAMountedShare", "\\\\server\\cases\\sub\\a.txt", "cases/sub/a.txt", 0},
        ResolveCase{"ServerAndShareWithoutCaseRestAsWritten", "\\\\SERVER\\Cases\\Sub\\A.txt",
                    "cases/Sub/A.txt", 0},
        ResolveCase{"ShareItself", "\\\\server\\cases", "cases", 0},
        ResolveCase{"ShareWithTrailingSeparator", "\\\\server\\cases\\", "cases", 0},
        ResolveCase{"SlashesSeparateToo", "\\\\server/cases\\sub/a.txt", "cases/sub/a.txt", 0},
        ResolveCase{"EmptyPartsAndDotsDropped", "\\\\server\\cases\\.\\sub\\\\a.txt",
                    "cases/sub/a.txt", 0},
        ResolveCase{"LongerNetworkNameWins", "\\\\server\\cases\\data\\x.txt", "data/x.txt", 0},
        ResolveCase{"ServerRootExportHoldsTheShare", "\\\\filer\\export\\vol\\f",
                    "nfsroot/export/vol/f", 0},
        ResolveCase{"LocalShareOfThisComputer", "\\\\evidencepc\\EVIDENCE\\disk1\\f",
                    "evidence/disk1/f", 0},
        ResolveCase{"LocalFileSystemInsideTheMountHidesTheShare", "\\\\server\\cases\\local\\f", "",
                    ENOENT},
        ResolveCase{"MountHiddenByAnotherOnItsPoint", "\\\\old\\share\\f", "", ENOENT},
        ResolveCase{"ServerWithoutMount", "\\\\other\\cases\\sub\\a.txt", "", ENOENT},
        ResolveCase{"ShareWithoutMount", "\\\\server\\elsewhere\\a.txt", "", ENOENT},
        ResolveCase{"UnknownShareOfThisComputer", "\\\\EVIDENCEPC\\Other\\f", "", ENOENT},
        ResolveCase{"ServerAlone", "\\\\server", "", ENOENT},
        ResolveCase{"ServerWithSeparator", "\\\\server\\", "", ENOENT},
        ResolveCase{"NoServer", "\\\\\\server\\cases", "", ENOENT},
        ResolveCase{"DotDotOutOfTheShare", "\\\\server\\cases\\..\\..\\etc\\passwd", "", EACCES},
        ResolveCase{"DotDotInsideTheShare", "\\\\server\\cases\\sub\\..\\sub\\a.txt", "", EACCES},
        ResolveCase{"DotDotAsShare", "\\\\server\\..\\cases", "", EACCES},
        ResolveCase{"NotANetworkPath", "/server/cases/a.txt", "", EINVAL},
        ResolveCase{"TwoSlashesAreNoNetworkPath", "//server/cases/a.txt", "", EINVAL}));

TEST(LocalPath, ShareOfThisComputerByItsHostName) {
    // With no fixed computer name, this computer's shares are reached by the real host name, and
    // the fixed name no longer matches; the test is skipped where the host name cannot be read.
    std::string host = SystemInfo::HostName();
    if (host.empty()) GTEST_SKIP() << "this machine's host name cannot be read";
    NetworkMachine machine;
    machine.sources.computerName.clear();
    ScopedNetworkSources use(machine.sources);
    std::string out;
    ASSERT_EQ(NetworkShares::LocalPath(("\\\\" + host + "\\evidence\\f").c_str(), out), 0);
    EXPECT_EQ(out, machine.dir.file("evidence/f"));
    EXPECT_EQ(NetworkShares::LocalPath("\\\\EVIDENCEPC\\evidence\\f", out), -1);
}

// Every call of the platform that takes a path reaches the files of the
// share's mount point through the network path.
TEST(NetworkPathCalls, ReachTheFilesOfTheMount) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows opens \\\\server\\share paths itself; reaching them through a "
                    "network mount is the POSIX form";
#endif
    NetworkMachine machine;
    ScopedNetworkSources use(machine.sources);
    const TempDir& dir = machine.dir;
    // Server and share are written in a different case from the mount's source, so every call
    // below also relies on names matching regardless of case.
    const char* file = "\\\\Server\\CASES\\sub\\a.txt";

    FileSystem::Status status;
    ASSERT_EQ(FileSystem::Stat(file, status), 0);
    EXPECT_EQ(status.type, FileSystem::EntryType::File);
    EXPECT_EQ(status.size, 5);
    EXPECT_TRUE(FileSystem::Exists(file));
    EXPECT_TRUE(FileSystem::IsFolder("\\\\server\\cases\\sub"));
    EXPECT_FALSE(FileSystem::IsFolder(file));

    FileSystem::Handle h = FileSystem::Open(file, OpenOptions{true, false});
    ASSERT_NE(h, FileSystem::kInvalidHandle);
    char buffer[8] = {};
    EXPECT_EQ(FileSystem::ReadAt(h, buffer, sizeof buffer, 0), 5);
    EXPECT_EQ(std::string(buffer, 5), "alpha");
    FileSystem::Close(h);
    std::string text;
    EXPECT_EQ(FileSystem::ReadWholeFile(file, text), 0);
    EXPECT_EQ(text, "alpha");

    FolderReader reader;
    ASSERT_EQ(reader.Open("\\\\server\\cases\\sub"), 0);
    std::set<std::string> names;
    FolderEntry entry;
    while (reader.Next(entry)) {
        names.insert(entry.name + (entry.type == FileSystem::EntryType::File
                                       ? " file " + std::to_string(entry.size)
                                       : " not a file"));
    }
    // Listing the network folder lists the mount's folder, dot entries included.
    EXPECT_EQ(names, (std::set<std::string>{". not a file", ".. not a file", "a.txt file 5"}));

    // Each call that makes, changes or removes files is checked on the mount's folder directly
    // through std::filesystem, showing that the call wrote there.
    EXPECT_EQ(FileSystem::MakeFolder("\\\\server\\cases\\made"), 0);
    EXPECT_EQ(FileSystem::MakeFolders("\\\\server\\cases\\deep\\er\\est"), 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("cases/made")));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("cases/deep/er/est")));
    EXPECT_EQ(FileSystem::RemoveFolder("\\\\server\\cases\\deep\\er\\est"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("cases/deep/er/est")));

    EXPECT_EQ(FileSystem::WriteFileAtomically("\\\\server\\cases\\made\\w.txt", "written"), 0);
    EXPECT_EQ(TempDir::read(dir.file("cases/made/w.txt")), "written");
    h = FileSystem::Open("\\\\server\\cases\\made\\new.txt",
                         OpenOptions{false, true, Creation::CreateAlways});
    ASSERT_NE(h, FileSystem::kInvalidHandle);
    FileSystem::Close(h);
    EXPECT_TRUE(std::filesystem::exists(dir.file("cases/made/new.txt")));
    EXPECT_EQ(FileSystem::Rename("\\\\server\\cases\\made\\w.txt", "\\\\server\\cases\\r.txt"), 0);
    EXPECT_EQ(TempDir::read(dir.file("cases/r.txt")), "written");
    EXPECT_EQ(FileSystem::Remove("\\\\server\\cases\\r.txt"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("cases/r.txt")));

    // A library that opens files itself gets the mount's path; a local path
    // stays as it is.
    std::string name;
    EXPECT_EQ(FileSystem::SystemPath("\\\\server\\cases\\sub\\a.txt", name), 0);
    EXPECT_EQ(name, dir.file("cases/sub/a.txt"));
    EXPECT_EQ(FileSystem::SystemPath(dir.file("cases/sub/a.txt").c_str(), name), 0);
    EXPECT_EQ(name, dir.file("cases/sub/a.txt"));
}

// A path that nothing serves fails like a file on a share that is offline,
// even where the current folder holds a file of that very name.
TEST(NetworkPathCalls, UnservedPathsFailAndNeverMeanTheCurrentFolder) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows opens \\\\server\\share paths itself; reaching them through a "
                    "network mount is the POSIX form";
#endif
    NetworkMachine machine;
    ScopedNetworkSources use(machine.sources);
    const std::string table = TempDir::read(machine.sources.mountInfo);
    TempDir here;
    // The current folder holds a file and a folder named exactly like the network paths, so any
    // call that fell back to treating the path as a local name would find them.
    here.write("\\\\nobody\\cases\\f.txt", "a local file with backslashes in its name");
    std::filesystem::create_directory(here.file("\\\\nobody\\cases"));
    ScopedCurrentFolder inHere(here.path());

    struct Case {
        const char* path;
        int error;
    };
    // The last case would reach the machine's own mount table file if .. were followed.
    const Case cases[] = {
        {"\\\\nobody\\cases\\f.txt", ENOENT},
        {"\\\\nobody\\cases", ENOENT},
        {"\\\\server\\cases\\..\\mountinfo", EACCES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        FileSystem::Status status;
        // errno is reset before each checked call, so a value left from an earlier call cannot
        // make the check pass.
        errno = 0;
        EXPECT_EQ(FileSystem::Stat(c.path, status), -1);
        EXPECT_EQ(errno, c.error);
        EXPECT_FALSE(FileSystem::Exists(c.path));
        EXPECT_FALSE(FileSystem::IsFolder(c.path));
        errno = 0;
        EXPECT_EQ(FileSystem::Open(c.path, OpenOptions{true, false}), FileSystem::kInvalidHandle);
        EXPECT_EQ(errno, c.error);
        FolderReader reader;
        EXPECT_EQ(reader.Open(c.path), -1);
        EXPECT_EQ(reader.LastError(), c.error);
        std::string text = "stale";
        EXPECT_EQ(FileSystem::ReadWholeFile(c.path, text), -1);
        EXPECT_EQ(text, "");
        EXPECT_EQ(FileSystem::MakeFolder(c.path), -1);
        EXPECT_EQ(FileSystem::MakeFolders(c.path), -1);
        EXPECT_EQ(FileSystem::WriteFileAtomically(c.path, "x"), -1);
        EXPECT_EQ(FileSystem::Open(c.path, OpenOptions{false, true, Creation::CreateAlways}),
                  FileSystem::kInvalidHandle);
        EXPECT_EQ(FileSystem::Rename(c.path, "moved"), -1);
        // A served source with an unserved target fails too; the check after the loop shows the
        // source file stayed where it was.
        EXPECT_EQ(FileSystem::Rename("\\\\server\\cases\\sub\\a.txt", c.path), -1);
        EXPECT_EQ(FileSystem::Remove(c.path), -1);
        std::string name = "stale";
        errno = 0;
        EXPECT_EQ(FileSystem::SystemPath(c.path, name), -1);
        EXPECT_EQ(errno, c.error);
        EXPECT_EQ(name, "");
    }
    // Nothing was made, moved or removed in the current folder or the share.
    EXPECT_EQ(TempDir::read(here.file("\\\\nobody\\cases\\f.txt")),
              "a local file with backslashes in its name");
    EXPECT_FALSE(std::filesystem::exists(here.file("moved")));
    EXPECT_EQ(TempDir::read(machine.dir.file("cases/sub/a.txt")), "alpha");
    // The unchanged mount table shows that nothing wrote through the .. path.
    EXPECT_EQ(TempDir::read(machine.sources.mountInfo), table);
}

// The mounts are kept between lookups: a path found in them never causes a
// reading, and one not found causes one only once rereadAfterMs has passed
// since the last.
TEST(NetworkPathCache, ReadsTheTableAgainOnlyAfterAMissAndTheInterval) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows opens \\\\server\\share paths itself; reaching them through a "
                    "network mount is the POSIX form";
#endif
    struct Case {
        const char* label;
        int64_t rereadAfterMs;
        bool readAgain;
    };
    const Case cases[] = {
        {"a miss may read again at once", 0, true},
        {"a miss within the interval keeps the old table", 3600 * 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        NetworkMachine machine;
        // rereadAfterMs is the shortest time a miss must wait after the last reading before it can
        // cause another.
        machine.sources.rereadAfterMs = c.rereadAfterMs;
        ScopedNetworkSources use(machine.sources);
        // The late folder exists before the table names it, so only a new reading makes
        // \\late\share reachable.
        machine.dir.write("late/f.txt", "late");

        std::string out;
        // This first lookup reads the table and keeps its mounts.
        ASSERT_EQ(NetworkShares::LocalPath("\\\\server\\cases\\sub", out), 0);
        EXPECT_EQ(out, machine.dir.file("cases/sub"));
        // //server/cases moves elsewhere and //late/share is mounted.
        machine.dir.write("mountinfo",
                          MountLine(40, machine.dir.file("moved"), "cifs", "//server/cases") +
                              MountLine(41, machine.dir.file("late"), "cifs", "//late/share"));
        // The table on disk now sends //server/cases elsewhere, but a hit answers from the kept
        // mounts without reading.
        ASSERT_EQ(NetworkShares::LocalPath("\\\\server\\cases\\sub", out), 0);
        EXPECT_EQ(out, machine.dir.file("cases/sub"));
        // The miss reads again only when the interval is 0, and only then finds the late mount.
        EXPECT_EQ(FileSystem::Exists("\\\\late\\share\\f.txt"), c.readAgain);
        ASSERT_EQ(NetworkShares::LocalPath("\\\\server\\cases\\sub", out), 0);
        // After a new reading, the hit also moves to the new folder, so the whole table was
        // replaced. LocalPath returns moved/sub although no such folder exists, so it maps names
        // without checking that the target is there.
        EXPECT_EQ(out, machine.dir.file(c.readAgain ? "moved/sub" : "cases/sub"));
    }
}

TEST(NetworkPathCache, NewSourcesAreReadAtOnce) {
    NetworkMachine first;
    NetworkMachine second;
    // The second machine's hour-long interval shows that switching sources reads the new table at
    // once instead of waiting.
    second.sources.rereadAfterMs = 3600 * 1000;
    ScopedNetworkSources useFirst(first.sources);
    std::string out;
    ASSERT_EQ(NetworkShares::LocalPath("\\\\server\\cases\\sub", out), 0);
    EXPECT_EQ(out, first.dir.file("cases/sub"));
    {
        ScopedNetworkSources useSecond(second.sources);
        EXPECT_EQ(NetworkShares::ProcessSources().mountInfo, second.sources.mountInfo);
        ASSERT_EQ(NetworkShares::LocalPath("\\\\server\\cases\\sub", out), 0);
        EXPECT_EQ(out, second.dir.file("cases/sub"));
    }
    // Leaving the inner scope brings the first machine's sources back, and lookups follow at once.
    ASSERT_EQ(NetworkShares::LocalPath("\\\\server\\cases\\sub", out), 0);
    EXPECT_EQ(out, first.dir.file("cases/sub"));
}

// Lookups from several threads while the table is read again and again and
// the sources change: every answer is one of the two machines' own.
TEST(NetworkPathCache, LookupsFromManyThreads) {
    NetworkMachine first;
    NetworkMachine second;
    // An interval of 0 lets every miss read the table again, so readings race with lookups and
    // with changes of sources.
    first.sources.rereadAfterMs = 0;
    second.sources.rereadAfterMs = 0;
    ScopedNetworkSources use(first.sources);
    std::atomic<int> wrong{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            std::string out;
            for (int i = 0; i < 500; ++i) {
                // Either machine's answer counts as right, since the sources switch between the
                // two while the loop runs.
                bool found = NetworkShares::LocalPath("\\\\server\\cases\\sub\\a.txt", out) == 0;
                if (!found || (out != first.dir.file("cases/sub/a.txt") &&
                               out != second.dir.file("cases/sub/a.txt"))) {
                    ++wrong;
                }
                // A miss makes this thread read the table again.
                if (NetworkShares::LocalPath("\\\\nobody\\share", out) == 0) ++wrong;
            }
            ++finished;
        });
    }
    // The main thread switches the sources back and forth as fast as it can until all four workers
    // finish, racing SetSources against lookups and readings.
    for (int i = 0; finished.load() < 4; ++i) {
        NetworkShares::SetSources(i % 2 ? first.sources : second.sources);
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
