/*
 * Tests the readers that turn the kernel mount table, a Samba configuration file and a folder of
 * user share files into lists of mounts and shares, and the lookup of the computer name. Each case
 * writes a file under a TempDir, calls the reader with a vector seeded with a stale entry, and
 * compares a one-line-per-entry dump of the result. Parameterized suites carry each file's text
 * and expected dump in a TextCase. LocalShares is checked for how it merges the Samba and user
 * share results when either source is missing.
 */
#include "platform/NetworkShares.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/SystemInfo.h"
#include "tests/support/TempDir.h"

namespace {

using NetworkShares::Mount;
using NetworkShares::Share;

// One "mount point|type|source|network name" line per mount.
std::string Dump(const std::vector<Mount>& mounts) {
    // Fields are joined with '|' so a single string comparison checks every field of every mount
    // and their order; an empty network name shows as a trailing '|'.
    std::string out;
    for (const Mount& m : mounts) {
        out += m.mountPoint + "|" + m.fileSystem + "|" + m.source + "|" + m.networkName + "\n";
    }
    return out;
}

// One "name|folder" line per share.
std::string Dump(const std::vector<Share>& shares) {
    // One string comparison covers every share and its order; an unknown folder shows as nothing
    // after the '|'.
    std::string out;
    for (const Share& s : shares) out += s.name + "|" + s.folder + "\n";
    return out;
}

// The label names the instance in test output, text is written to the file that is read, and
// expected is the Dump of what the reader must give back.
struct TextCase {
    const char* label;
    std::string text;
    std::string expected;
};

// GoogleTest calls this to print a parameter, so a failing instance is shown by its label instead
// of a byte dump of the struct.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.label;
}

class MountTable : public testing::TestWithParam<TextCase> {};

// The whole Dump is compared, so an extra, missing or reordered mount fails the case as surely as
// a wrong field.
TEST_P(MountTable, GivesTheMounts) {
    TempDir dir;
    std::string file = dir.write("mountinfo", GetParam().text);
    // The stale entry must be gone afterwards, showing that ReadMounts replaces the vector's
    // contents rather than appending to them.
    std::vector<Mount> mounts{Mount{"stale", "", "", ""}};
    ASSERT_EQ(NetworkShares::ReadMounts(file.c_str(), mounts), 0);
    EXPECT_EQ(Dump(mounts), GetParam().expected);
}

// Each line holds an id, a parent id, a device, the root within the file system, the mount point,
// options, optional fields ended by '-', then type, source and options. For cifs and smb3,
// "//server/share" gives "\\server\share"; for nfs, "filer:/export/vol" gives "\\filer\export\vol"
// and "filer:/" gives "\\filer". A root other than "/" adds its folders, so "/Data/2003" on
// "//server/cases" gives "\\server\cases\Data\2003", unless the source already ends with that
// root, as "/sub" does on "//server/share/sub".
INSTANTIATE_TEST_SUITE_P(
    Lines, MountTable,
    testing::Values(
        TextCase{"LocalFileSystemHasNoNetworkName",
                 "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro\n",
                 "/|ext4|/dev/sda1|\n"},
        TextCase{"CifsShare",
                 "36 22 0:50 / /mnt/cases rw,relatime shared:80 - cifs //server/cases "
                 "rw,vers=3.1.1\n",
                 "/mnt/cases|cifs|//server/cases|\\\\server\\cases\n"},
        TextCase{"Smb3WithFolderAndNoOptionalFields",
                 "40 22 0:52 / /mnt/s rw - smb3 //srv/share/sub/dir rw\n",
                 "/mnt/s|smb3|//srv/share/sub/dir|\\\\srv\\share\\sub\\dir\n"},
        TextCase{"SeveralOptionalFields",
                 "41 22 0:53 / /mnt/t rw shared:7 master:2 propagate_from:1 - cifs //a/b rw\n",
                 "/mnt/t|cifs|//a/b|\\\\a\\b\n"},
        TextCase{"NfsExport", "42 22 0:54 / /net/vol rw - nfs4 filer:/export/vol rw\n",
                 "/net/vol|nfs4|filer:/export/vol|\\\\filer\\export\\vol\n"},
        TextCase{"NfsOverIpv6", "43 22 0:55 / /net/v6 rw - nfs [fe80::1]:/export rw\n",
                 "/net/v6|nfs|[fe80::1]:/export|\\\\[fe80::1]\\export\n"},
        TextCase{"NfsServerRootNamesNoShare", "44 22 0:56 / /net/all rw - nfs filer:/ rw\n",
                 "/net/all|nfs|filer:/|\\\\filer\n"},
        TextCase{"OctalEscapesDecoded",
                 "45 22 0:57 / /mnt/my\\040cases\\011tab\\134x rw - cifs "
                 "//server/my\\040share rw\n",
                 "/mnt/my cases\ttab\\x|cifs|//server/my share|\\\\server\\my share\n"},
        TextCase{"BackslashNotFollowedByThreeOctalDigitsIsKept",
                 "46 22 8:3 / /mnt/a\\9b\\04 rw - ext4 /dev/sdc1 rw\n",
                 "/mnt/a\\9b\\04|ext4|/dev/sdc1|\n"},
        TextCase{"BindOfFolderInsideShareAddsTheFolder",
                 "47 22 0:50 /Data/2003 /srv/bound rw - cifs //server/cases rw\n",
                 "/srv/bound|cifs|//server/cases|\\\\server\\cases\\Data\\2003\n"},
        TextCase{"MountOfFolderInsideShareNamesItOnce",
                 "48 22 0:58 /sub /mnt/p rw - cifs //server/share/sub rw\n"
                 "49 22 0:58 /sub/Data /srv/p rw - cifs //server/share/sub rw\n",
                 "/mnt/p|cifs|//server/share/sub|\\\\server\\share\\sub\n"
                 "/srv/p|cifs|//server/share/sub|\\\\server\\share\\sub\\Data\n"},
        TextCase{"BindOfNfsFolder", "50 22 0:54 /2003 /srv/n rw - nfs filer:/export/vol rw\n",
                 "/srv/n|nfs|filer:/export/vol|\\\\filer\\export\\vol\\2003\n"},
        TextCase{"SourcesThatNameNoServer",
                 "51 22 0:59 / /mnt/x rw - cifs server/share rw\n"
                 "52 22 0:60 / /mnt/y rw - cifs // rw\n"
                 "53 22 0:61 / /mnt/n rw - nfs4 /export/only rw\n",
                 "/mnt/x|cifs|server/share|\n/mnt/y|cifs|//|\n/mnt/n|nfs4|/export/only|\n"},
        TextCase{"BackslashInAnNfsNameCannotBeWritten",
                 "54 22 0:62 / /mnt/b rw - nfs filer:/exp\\134ort rw\n",
                 "/mnt/b|nfs|filer:/exp\\ort|\n"},
        TextCase{"OtherNetworkFileSystemsAreNotConnectedDrives",
                 "55 22 0:63 / /mnt/f rw - fuse.sshfs user@host:/dir rw\n",
                 "/mnt/f|fuse.sshfs|user@host:/dir|\n"},
        TextCase{"LinesWithoutTheFieldsAreSkipped",
                 "garbage\n"
                 "56 22 0:64 / /mnt/nodash rw shared:1 cifs //a/b rw\n"
                 "57 22 0:65 / /mnt/short rw - cifs\n"
                 "\n"
                 "58 22 0:66 / /mnt/ok rw - cifs //a/b rw\r\n",
                 "/mnt/ok|cifs|//a/b|\\\\a\\b\n"},
        TextCase{"EmptyTable", "", ""}));

// The failed open leaves errno at ENOENT and the return is -1, and the stale entry is still
// cleared, so a caller never keeps an old table.
TEST(MountTableFile, MissingFileFailsWithItsCause) {
    TempDir dir;
    std::vector<Mount> mounts{Mount{"stale", "", "", ""}};
    // Cleared first so the check sees a value that the failed read set.
    errno = 0;
    EXPECT_EQ(NetworkShares::ReadMounts(dir.file("none").c_str(), mounts), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(mounts.empty());
}

// Reads the live table at the default path that Sources() gives; every process has a mount at "/",
// so an empty or misread table fails here.
TEST(MountTableFile, ThisProcessHasARootMount) {
    std::vector<Mount> mounts;
    ASSERT_EQ(NetworkShares::ReadMounts(NetworkShares::Sources().mountInfo.c_str(), mounts), 0);
    bool root = false;
    for (const Mount& m : mounts) root = root || m.mountPoint == "/";
    EXPECT_TRUE(root) << Dump(mounts);
}

class SambaConfig : public testing::TestWithParam<TextCase> {};

// A folder from a drive is absolute on Windows, a relative name elsewhere.
#ifdef _WIN32
const char* const kDriveFolders = "Data|C:/data\nRoot|D:/\nDriveRelative|\n";
#else
// Off Windows "C:/data/" and "D:/" lack a leading '/', so they count as relative and their folder
// is unknown. On Windows "C:/data/" loses its trailing '/', the drive root "D:/" is kept whole,
// and the drive-relative "C:data" stays unknown.
const char* const kDriveFolders = "Data|\nRoot|\nDriveRelative|\n";
#endif

// The stale share must be gone afterwards, so the reader replaces the vector's contents.
TEST_P(SambaConfig, GivesTheShares) {
    TempDir dir;
    std::string file = dir.write("smb.conf", GetParam().text);
    std::vector<Share> shares{Share{"stale", "/x"}};
    ASSERT_EQ(NetworkShares::ReadSambaShares(file.c_str(), shares), 0);
    EXPECT_EQ(Dump(shares), GetParam().expected);
}

// Section names and keys match without regard to case; "path" and "directory" give the folder;
// lines opening with '#' or ';' are comments; a trailing backslash joins the next line. Global,
// homes, printers and print$, printable or "print ok" shares, and those with "available = no" are
// left out. A repeated section merges into the first, keeping its spelling while the later path
// wins. A header missing ']' closes the open section and opens none; relative or '%' paths give an
// unknown folder.
INSTANTIATE_TEST_SUITE_P(
    Files, SambaConfig,
    testing::Values(
        TextCase{"SpecialSectionsAreNotShares",
                 "[Global]\n  workgroup = X\n  path = /g\n"
                 "[HOMES]\n  path = /home\n[printers]\n  path = /var/spool\n"
                 "[PRINT$]\n  path = /var/lib/samba/printers\n"
                 "[Evidence]\n  path = /data/Evidence\n",
                 "Evidence|/data/Evidence\n"},
        TextCase{"FileOrderKept", "[zeta]\npath=/z\n[Alpha]\npath=/a\n[mid]\npath=/m\n",
                 "zeta|/z\nAlpha|/a\nmid|/m\n"},
        TextCase{"CommentsAndKeyCase",
                 "# [Hidden]\n; path = /nope\n[Cases]\n  # path = /wrong\n"
                 "   ; path = /wrong2\n  PATH = /data/cases\n  Comment = a # b ; c\n",
                 "Cases|/data/cases\n"},
        TextCase{"ValueKeepsLaterEqualsSigns", "[Eq]\npath = /srv/a=b\n", "Eq|/srv/a=b\n"},
        TextCase{"DirectoryIsAnotherNameForPath", "[Dir]\nDirectory = /srv/dir\n",
                 "Dir|/srv/dir\n"},
        TextCase{"ContinuationLine", "[Long]\npath = /srv/long\\\n/folder\ncomment = x\n",
                 "Long|/srv/long/folder\n"},
        TextCase{"SectionNameTrimmedInnerSpacesKept", "[  My Share  ]\npath = /srv/my share\n",
                 "My Share|/srv/my share\n"},
        TextCase{"TrailingSlashesDroppedRootKept",
                 "[Trail]\npath = /srv/trail//\n[Root]\npath = /\n", "Trail|/srv/trail\nRoot|/\n"},
        TextCase{"DriveFolders",
                 "[Data]\npath = C:/data/\n[Root]\npath = D:/\n[DriveRelative]\npath = C:data\n",
                 kDriveFolders},
        TextCase{"FolderUnknown",
                 "[NoPath]\ncomment = none\n[Blank]\npath =\n[Rel]\npath = data/x\n"
                 "[PerUser]\npath = /home/%U\n",
                 "NoPath|\nBlank|\nRel|\nPerUser|\n"},
        TextCase{"PrinterAndUnavailableSharesLeftOut",
                 "[Laser]\npath = /var/spool/laser\nprintable = Yes\n"
                 "[Ink]\npath = /var/spool/ink\nPrint OK = true\n"
                 "[Off]\npath = /srv/off\navailable = no\n"
                 "[On]\npath = /srv/on\navailable = yes\nprintable = 0\n",
                 "On|/srv/on\n"},
        TextCase{"RepeatedSectionAddsToTheFirst",
                 "[Data]\npath = /a\n[Other]\npath = /o\n[data]\npath = /b\n",
                 "Data|/b\nOther|/o\n"},
        TextCase{"BrokenHeaderOpensNothing",
                 "[Good]\npath = /good\n[Broken\npath = /broken\n[Next]\npath = /next\n",
                 "Good|/good\nNext|/next\n"},
        TextCase{"KeysBeforeAnySectionIgnored", "path = /top\n[S]\npath=/s\r\n", "S|/s\n"},
        TextCase{"EmptyFile", "", ""}));

// Failure is -1 and the stale share is still cleared.
TEST(SambaConfigFile, MissingFileFails) {
    TempDir dir;
    std::vector<Share> shares{Share{"stale", "/x"}};
    EXPECT_EQ(NetworkShares::ReadSambaShares(dir.file("smb.conf").c_str(), shares), -1);
    EXPECT_TRUE(shares.empty());
}

// Each regular file is one share, named by its "sharename=" line or else by the file name. Files
// starting with '.' and subfolders are skipped, a trailing '/' and CR are dropped, and a file
// without "path=" gives an unknown folder.
TEST(UserShares, OneShareAFileInNameOrder) {
    TempDir dir;
    dir.write("shares/evidence",
              "#VERSION 2\npath=/srv/evidence\ncomment=\nusershare_acl=S-1-1-0:F\n"
              "guest_ok=n\nsharename=Evidence\n");
    dir.write("shares/apple", "path=/srv/apple/\r\n");
    dir.write("shares/nopath", "#VERSION 2\nsharename=NoPath\n");
    dir.write("shares/.tmp123", "path=/srv/temporary\n");
    std::filesystem::create_directory(dir.file("shares/folder"));
    std::vector<Share> shares{Share{"stale", "/x"}};
    ASSERT_EQ(NetworkShares::ReadUserShares(dir.file("shares").c_str(), shares), 0);
    // Results come in name order, here apple, evidence, nopath, whatever order the files were
    // written in.
    EXPECT_EQ(Dump(shares), "apple|/srv/apple\nEvidence|/srv/evidence\nNoPath|\n");
}

// A missing folder fails with -1 and still clears the stale share.
TEST(UserShares, MissingFolderFails) {
    TempDir dir;
    std::vector<Share> shares{Share{"stale", "/x"}};
    EXPECT_EQ(NetworkShares::ReadUserShares(dir.file("none").c_str(), shares), -1);
    EXPECT_TRUE(shares.empty());
}

// Samba shares come first; a user share is added only when its name differs, without regard to
// case, from one already listed, so "DATA" is dropped beside Samba's "Data".
TEST(LocalShares, SambaSharesFirstThenUserSharesWithNewNames) {
    TempDir dir;
    NetworkShares::Sources sources;
    sources.sambaConfig = dir.write("smb.conf", "[Data]\npath = /data\n[Evidence]\npath = /ev\n");
    sources.userShareFolder = dir.file("us");
    dir.write("us/data", "path=/home/u/data\nsharename=DATA\n");
    dir.write("us/music", "path=/home/u/music\n");
    EXPECT_EQ(Dump(NetworkShares::LocalShares(sources)),
              "Data|/data\nEvidence|/ev\nmusic|/home/u/music\n");

    // Either source missing leaves the other's shares.
    NetworkShares::Sources noSamba = sources;
    noSamba.sambaConfig = dir.file("missing.conf");
    // With the Samba file missing, "DATA" no longer collides and is kept under its own spelling.
    EXPECT_EQ(Dump(NetworkShares::LocalShares(noSamba)),
              "DATA|/home/u/data\nmusic|/home/u/music\n");
    NetworkShares::Sources noUserShares = sources;
    noUserShares.userShareFolder = dir.file("missing");
    EXPECT_EQ(Dump(NetworkShares::LocalShares(noUserShares)), "Data|/data\nEvidence|/ev\n");
}

// An empty computerName falls back to the host name from SystemInfo; a set one is returned as
// given.
TEST(ComputerName, GivenNameOrHostName) {
    NetworkShares::Sources sources;
    EXPECT_EQ(NetworkShares::ComputerName(sources), SystemInfo::HostName());
    EXPECT_FALSE(NetworkShares::ComputerName(sources).empty());
    sources.computerName = "EVIDENCEPC";
    EXPECT_EQ(NetworkShares::ComputerName(sources), "EVIDENCEPC");
}

}  // namespace
