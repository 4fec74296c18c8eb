// The walker on network paths: an entry \\server\share\folder is walked
// through the mount that serves the share, and its files are listed in the
// network form, so the indexer opens them through the same mount.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "indexing/CHalynLister.h"
#include "platform/FileSystem.h"
#include "tests/indexing/ListLines.h"
#include "tests/support/ScopedNetworkSources.h"
#include "tests/support/TempDir.h"

namespace {

std::u16string Wide(const std::string& utf8) {
    DWString w(utf8.c_str(), static_cast<int32_t>(utf8.size()));
    return std::u16string(w.view());
}

// Every line of every list the walk wrote, sorted.
std::vector<std::string> ListedLines(const CHalynLister& lister) {
    std::vector<std::string> lines;
    for (int32_t i = 0; i < lister.ListNames.Count(); ++i) {
        for (const std::string& line :
             SortedLines(TempDir::read(DString(lister.ListNames.Get(i)).str())))
            lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST(CHalynListerNetwork, WalksAShareThroughItsMountKeepingTheNetworkPaths) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows opens \\\\server\\share paths itself; reaching them through a "
                    "network mount is the POSIX form";
#endif
    TempDir machine;
    machine.write("z/sub/a.txt", "alpha");
    machine.write("z/sub/deeper/b.txt", "beta");
    machine.write("z/sub/skip.tmp", "left out by the filter");
    machine.write("z/other/c.txt", "gamma");
    NetworkShares::Sources sources;
    sources.mountInfo =
        machine.write("mountinfo", MountLine(22, "/", "ext4", "/dev/sda1") +
                                       MountLine(30, machine.file("z"), "cifs", "//server/cases"));
    sources.sambaConfig = machine.file("no-smb.conf");
    sources.userShareFolder = machine.file("no-usershares");
    sources.computerName = "EVIDENCEPC";
    ScopedNetworkSources use(sources);

    TempDir out;
    CHalynLister lister;
    lister.Reset();
    lister.BytesPerIndex = 1 << 20;
    lister.BytesInList = (1 << 20) + 1;
    lister.ListNameTemplate = DWString(Wide(out.file("c_list%3.3d.txt")).c_str());
    lister.AddExcludeFilters(u"*.tmp");
    lister.AddFolder(u"\\\\SERVER\\cases\\sub<+>");
    lister.AddFolder(u"\\\\server\\Cases\\other\\c.txt");  // a file named directly
    lister.AddFolder(u"\\\\offline\\cases<+>");            // served by no mount: nothing
    lister.Run();

    const std::vector<std::string> expected = {
        "\\\\SERVER\\cases\\sub\\a.txt",
        "\\\\SERVER\\cases\\sub\\deeper\\b.txt",
        "\\\\server\\Cases\\other\\c.txt",
    };
    std::vector<std::string> listed = ListedLines(lister);
    EXPECT_EQ(listed, expected);
    // Each listed path opens, through the mount, as the file it names.
    std::vector<std::string> contents;
    for (const std::string& path : listed) {
        std::string text;
        EXPECT_EQ(FileSystem::ReadWholeFile(path.c_str(), text), 0) << path;
        contents.push_back(text);
    }
    EXPECT_EQ(contents, (std::vector<std::string>{"alpha", "beta", "gamma"}));
    int32_t files = 0, folders = 0;
    uint64_t bytes = 0;
    lister.GetCounts(files, folders, bytes);
    EXPECT_EQ(files, 3);
    EXPECT_EQ(bytes, 5u + 4 + 5);
}

}  // namespace
