/*
 * Checks MakeUncPath, which turns a local absolute path into a network path of the form
 * \\host\share\rest, or gives an empty string when none applies. It reads only the sources handed
 * to it: a mount table in mountinfo line format, a Samba configuration, a folder of user share
 * files and a computer name. A path under a cifs or nfs mount maps to that mount's server share. A
 * folder shared by the configuration or a user share maps to the computer name and share name.
 * NetworkMachine writes one fixed set of these files into a temporary folder, and each
 * parameterised case gives a path and its expected result.
 */
#include "environment/MakeUncPath.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/SystemInfo.h"
#include "tests/support/TempDir.h"

namespace {

// A machine with a local root, network mounts of several kinds and shared
// folders, all described in files of a fresh folder.
class NetworkMachine {
  public:
    NetworkMachine() {
        // The table sets up these cases: a local ext4 mount inside the cifs mount at /mnt/z, and a
        // bind of /Data from the same device. It has two mounts stacked on /mnt/stack, two mount
        // points that differ only by case, and a mount point with an escaped space. It also has an
        // nfs mount of the server root and a cifs mount whose source names no server.
        sources_.mountInfo = dir_.write(
            "mountinfo",
            "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
            "30 22 0:40 / /mnt/z rw,relatime shared:5 - cifs //server/cases rw,vers=3.0\n"
            "31 30 8:2 / /mnt/z/local rw - ext4 /dev/sdb1 rw\n"
            "32 22 0:41 / /net/nfs rw - nfs4 filer:/export/vol rw\n"
            "33 22 0:40 /Data /srv/bound rw - cifs //server/cases rw\n"
            "34 22 0:42 / /mnt/stack rw - cifs //old/share rw\n"
            "35 34 0:43 / /mnt/stack rw - cifs //new/share rw\n"
            "36 22 0:44 / /mnt/case rw - cifs //lower/case rw\n"
            "37 22 0:45 / /mnt/CASE rw - cifs //upper/case rw\n"
            "38 22 0:46 / /mnt/my\\040drive rw - cifs //server/with\\040space rw\n"
            "39 22 0:47 / /net/all rw - nfs filer:/ rw\n"
            "40 22 0:48 / /mnt/odd rw - cifs odd rw\n");
        // [NoFolder] has no path, and [Nested] lies inside [Evidence]. [lower] and [Upper] differ
        // only by case, and one share has a non-ASCII name. [Reexport] shares a folder that lies
        // inside the /mnt/z mount.
        sources_.sambaConfig = dir_.write("smb.conf",
                                          "[global]\n"
                                          "   workgroup = CASES\n"
                                          "[NoFolder]\n"
                                          "   comment = its folder is not told\n"
                                          "[Evidence]\n"
                                          "   path = /data/Evidence\n"
                                          "[Nested]\n"
                                          "   path = /data/Evidence/Disk2\n"
                                          "[lower]\n"
                                          "   path = /data/cased\n"
                                          "[Upper]\n"
                                          "   path = /data/Cased\n"
                                          "[\xC3\x89"
                                          "crits]\n"
                                          "   path = /data/\xC3\x89"
                                          "crits\n"
                                          "[Reexport]\n"
                                          "   path = /mnt/z/Shared\n");
        // The user share file gives the folder and the share name "Scratch".
        dir_.write("usershares/scratch", "#VERSION 2\npath=/home/u/scratch\nsharename=Scratch\n");
        sources_.userShareFolder = dir_.file("usershares");
        // A fixed computer name keeps the expected results independent of the machine running
        // them.
        sources_.computerName = "EVIDENCEPC";
    }

    const NetworkShares::Sources& sources() const { return sources_; }
    // An empty result means the path has no network form.
    std::string Unc(const std::string& path) const {
        return MakeUncPath(DWString(path.c_str()), sources_).ToUtf8().str();
    }

  private:
    TempDir dir_;
    NetworkShares::Sources sources_;
};

struct UncCase {
    const char* label;
    const char* path;
    const char* expected;
};

// Failure messages show the case's label instead of its raw fields.
void PrintTo(const UncCase& c, std::ostream* os) {
    *os << c.label;
}

class MakeUncPathCase : public testing::TestWithParam<UncCase> {};

TEST_P(MakeUncPathCase, GivesTheNetworkForm) {
    NetworkMachine machine;
    EXPECT_EQ(machine.Unc(GetParam().path), GetParam().expected);
}

// A mount matches only on whole path components, compared without case unless a mount of the exact
// case exists. ".." is resolved first, and leaving the mount gives nothing. A later mount on the
// same point wins, and a mount wins over a share of the same folder.
INSTANTIATE_TEST_SUITE_P(
    NetworkMounts, MakeUncPathCase,
    testing::Values(
        UncCase{"MappedMount", "/mnt/z/Data/2003", "\\\\server\\cases\\Data\\2003"},
        UncCase{"MountPointItself", "/mnt/z", "\\\\server\\cases\\"},
        UncCase{"MountPointWithTrailingSeparator", "/mnt/z/", "\\\\server\\cases\\"},
        UncCase{"MountPointComparedWithoutCase", "/MNT/Z/Data", "\\\\server\\cases\\Data"},
        UncCase{"NameThatOnlyBeginsLikeTheMountPoint", "/mnt/zz/Data", ""},
        UncCase{"LocalFileSystemInsideNetworkMount", "/mnt/z/local/x", ""},
        UncCase{"NfsMount", "/net/nfs/a/b", "\\\\filer\\export\\vol\\a\\b"},
        UncCase{"BindMountOfFolderInsideShare", "/srv/bound/2003", "\\\\server\\cases\\Data\\2003"},
        UncCase{"LaterMountOnTheSamePointLiesOnTop", "/mnt/stack/x", "\\\\new\\share\\x"},
        UncCase{"ExactCaseMountPreferredUpper", "/mnt/CASE/x", "\\\\upper\\case\\x"},
        UncCase{"ExactCaseMountPreferredLower", "/mnt/case/x", "\\\\lower\\case\\x"},
        UncCase{"EscapedMountPoint", "/mnt/my drive/f", "\\\\server\\with space\\f"},
        UncCase{"DotDotResolvedInsideMount", "/mnt/z/a/./../b", "\\\\server\\cases\\b"},
        UncCase{"DotDotOutOfTheMount", "/mnt/z/../elsewhere/x", ""},
        UncCase{"DoubledSeparatorsWrittenOnce", "/mnt/z//Data///2003",
                "\\\\server\\cases\\Data\\2003"},
        UncCase{"NfsServerRootGivesShareFromTheRest", "/net/all/export/x", "\\\\filer\\export\\x"},
        UncCase{"NfsServerRootItselfNamesNoShare", "/net/all", ""},
        UncCase{"MountWithoutUsableSource", "/mnt/odd/x", ""},
        UncCase{"MountBeatsShareOfTheSameFolder", "/mnt/z/Shared/x",
                "\\\\server\\cases\\Shared\\x"},
        UncCase{"BackslashInName", "/mnt/z/a\\b", ""}));

// The first listed share that holds the path wins, even over a nested share listed later. Folders
// compare without case, non-ASCII letters included, unless a share of the exact case exists.
INSTANTIATE_TEST_SUITE_P(
    LocalShares, MakeUncPathCase,
    testing::Values(
        UncCase{"SharedFolder", "/data/Evidence/Disk1", "\\\\EVIDENCEPC\\Evidence\\Disk1"},
        UncCase{"SharedFolderItself", "/data/Evidence", "\\\\EVIDENCEPC\\Evidence\\"},
        UncCase{"FolderThatOnlyBeginsLikeTheShare", "/data/EvidenceOld/x", ""},
        UncCase{"FirstListedShareWins", "/data/Evidence/Disk2/x",
                "\\\\EVIDENCEPC\\Evidence\\Disk2\\x"},
        UncCase{"ShareFolderComparedWithoutCase", "/DATA/evidence/x",
                "\\\\EVIDENCEPC\\Evidence\\x"},
        UncCase{"ExactCaseShareFirstUpper", "/data/Cased/x", "\\\\EVIDENCEPC\\Upper\\x"},
        UncCase{"ExactCaseShareFirstLower", "/data/cased/x", "\\\\EVIDENCEPC\\lower\\x"},
        UncCase{"CaseFoldedBeyondAscii",
                "/data/\xC3\xA9"
                "crits/a",
                "\\\\EVIDENCEPC\\\xC3\x89"
                "crits\\a"},
        UncCase{"UserShare", "/home/u/scratch/notes", "\\\\EVIDENCEPC\\Scratch\\notes"},
        // [NoFolder] comes first and would hold every path if a missing
        // folder counted as a match.
        UncCase{"ShareWithoutFolderNeverMatches", "/data/other/x", ""},
        UncCase{"DotDotOutOfTheShare", "/data/Evidence/../Other", ""}));

// Paths already in network form, drive-letter paths, relative paths and the empty string all give
// nothing.
INSTANTIATE_TEST_SUITE_P(
    NoNetworkForm, MakeUncPathCase,
    testing::Values(UncCase{"AlreadyNetworkPath", "\\\\server\\cases\\Data", ""},
                    UncCase{"AlreadyNetworkShareRoot", "\\\\server\\cases", ""},
                    UncCase{"DriveLetter", "Z:\\Data\\2003", ""}, UncCase{"BareDrive", "Z:", ""},
                    UncCase{"Relative", "data/Evidence/x", ""}, UncCase{"Empty", "", ""},
                    UncCase{"NeitherMountedNorShared", "/home/other/file", ""}));

// None of the source files exist, so no path maps, not even the root.
TEST(MakeUncPath, UnreadableFilesGiveNoNetworkForm) {
    TempDir dir;
    NetworkShares::Sources sources;
    sources.mountInfo = dir.file("mountinfo");
    sources.sambaConfig = dir.file("smb.conf");
    sources.userShareFolder = dir.file("usershares");
    sources.computerName = "EVIDENCEPC";
    for (const char* path : {"/mnt/z/Data", "/data/Evidence/Disk1", "/"}) {
        EXPECT_EQ(MakeUncPath(DWString(path), sources).ToUtf8().str(), "") << path;
    }
}

// With no computer name set, the host's own name names the share.
TEST(MakeUncPath, ShareIsNamedAfterTheHostByDefault) {
    TempDir dir;
    NetworkShares::Sources sources;
    sources.mountInfo = dir.write("mountinfo", "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n");
    sources.sambaConfig = dir.write("smb.conf", "[Evidence]\npath = /data/Evidence\n");
    sources.userShareFolder = dir.file("usershares");
    std::string host = SystemInfo::HostName();
    ASSERT_FALSE(host.empty());
    EXPECT_EQ(MakeUncPath(DWString("/data/Evidence/Disk1"), sources).ToUtf8().str(),
              "\\\\" + host + "\\Evidence\\Disk1");
}

}  // namespace
