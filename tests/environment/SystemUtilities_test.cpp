// The folder and file tests the dialog and the job use, and the thousands
// separator the progress fields group their numbers with.
#include "environment/SystemUtilities.h"

#include <gtest/gtest.h>

#include "foundation/DString.h"
#include "foundation/NumberFormat.h"
#include "platform/FileSystem.h"
#include "tests/support/TempDir.h"

namespace {

TEST(SystemUtilitiesTest, FolderAndFileExistence) {
    TempDir dir;
    const std::string file = dir.write("a.txt", "x");
    const std::string folder = dir.file("sub");
    dir.write("sub/b.txt", "y");
    struct Case {
        std::string path;
        bool folderExists;
        bool fileExists;
    };
    const bool drives = FileSystem::IsRooted("C:\\");
    const Case cases[] = {
        {folder, true, true},
        {file, false, true},
        {dir.file("missing"), false, false},
        {"", false, false},
        // A drive root counts as a folder even where no such drive exists.
        // Where drives exist, C: is one: its root is there, and "C:" alone
        // names the drive's current folder.
        {"C:\\", true, drives},
        {"C:", drives, drives},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(SystemUtilities::FolderExists(c.path.c_str()), c.folderExists);
        EXPECT_EQ(SystemUtilities::FileExists(c.path.c_str()), c.fileExists);
    }
    EXPECT_FALSE(SystemUtilities::FolderExists(nullptr));
    EXPECT_FALSE(SystemUtilities::FileExists(nullptr));
}

TEST(SystemUtilitiesTest, ThousandsSeparatorGroupsNumbersInBothForms) {
    const std::string& narrow = SystemUtilities::ThousandsSeparator();
    ASSERT_FALSE(narrow.empty());
    EXPECT_EQ(SystemUtilities::ThousandsSeparatorWide().ToUtf8().str(), narrow);
    DString text;
    AppendWithThousands(text, 1234567, narrow.c_str());
    EXPECT_EQ(text.str(), "1" + narrow + "234" + narrow + "567");
    DString period;
    AppendWithThousands(period, 1234567, ".");
    EXPECT_EQ(period.str(), "1.234.567");
}

}  // namespace
