// The walker on entries as users type them: the paths it hands on keep one
// form of separator, whatever the user typed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "indexing/CFileLister.h"
#include "tests/support/TempDir.h"
#include "tests/support/TypedPath.h"

namespace {

// Converts UTF-8 to UTF-16 through DWString, passing the byte length explicitly rather than
// relying on a terminator.
std::u16string Wide(const std::string& utf8) {
    DWString w(utf8.c_str(), static_cast<int32_t>(utf8.size()));
    return std::u16string(w.view());
}

// Records each path the walker reports, converted back to UTF-8, so the test can compare them with
// dir.file forms.
class Collector : public CFileLister {
  public:
    void OnFile(const DWString& path, uint64_t, int64_t) override {
        files.push_back(DString(path.c_str()).str());
    }
    void OnStartingFolder(const DWString& path) override {
        folders.push_back(DString(path.c_str()).str());
    }
    std::vector<std::string> files;
    std::vector<std::string> folders;
};

// Whatever form TypedPath gives an entry, every reported path must equal the dir.file form, with
// one separator between names.
TEST(CFileListerEntryForms, PathsBelowATypedEntryKeepItsFormWithOneSeparator) {
    TempDir dir;
    const std::string tree = kTypedFolder;
    dir.write(tree + "/a.txt", "alpha");
    dir.write(tree + "/sub/b.txt", "beta");
    dir.write("single.txt", "gamma");

    Collector walker;
    // The "<+>" suffix asks for subfolders too; the second entry names a single file, with no
    // marker.
    walker.AddFolder(Wide(TypedPath(dir.file(tree)) + "<+>").c_str());
    walker.AddFolder(Wide(TypedPath(dir.file("single.txt"))).c_str());
    walker.Run();

    // The walk order is not part of the contract, so both lists are sorted before comparing.
    std::sort(walker.files.begin(), walker.files.end());
    std::sort(walker.folders.begin(), walker.folders.end());
    EXPECT_EQ(walker.files,
              (std::vector<std::string>{dir.file("single.txt"), dir.file(tree + "/a.txt"),
                                        dir.file(tree + "/sub/b.txt")}));
    // The expected folders include single.txt, so OnStartingFolder is reported for a file entry as
    // well as for each folder walked.
    EXPECT_EQ(walker.folders, (std::vector<std::string>{dir.file("single.txt"), dir.file(tree),
                                                        dir.file(tree + "/sub")}));
}

}  // namespace
