/*
 * Checks the multiple-file chooser against a fake dialog service. DoModal asks the service once
 * for files, owned by the given widget, and packs the answer into a NUL-separated name buffer. One
 * file is stored whole. Several are stored as their deepest shared folder, compared by whole path
 * components, followed by each path relative to it, and an empty string closes the buffer.
 * GetCount and GetPath read that buffer back, an answer that would overflow kBufferSize counts as
 * a cancel, and names survive the round trip unit for unit.
 */
#include "app/CMultiSelectFileDialog.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QWidget>
#include <string>
#include <vector>

#include "app/QtText.h"
#include "tests/app/FakeDialogServices.h"

namespace {

using Texts = std::vector<std::string>;

// The strings of the name buffer up to the empty one that ends it.
Texts BufferStrings(const CMultiSelectFileDialog& dialog) {
    Texts strings;
    // Steps past each string and its NUL, and stops at the empty string that closes the buffer, so
    // a buffer never filled yields no strings.
    const char16_t* p = dialog.NameBuffer();
    while (*p != u'\0') {
        DWString one(p);
        strings.push_back(one.ToUtf8().str());
        p += one.Length() + 1;
    }
    return strings;
}

// Rebuilds every full path through GetPath, so a case can compare it with the list the fake
// chooser answered.
Texts Paths(CMultiSelectFileDialog& dialog) {
    Texts paths;
    for (int32_t i = 0; i < dialog.GetCount(); ++i)
        paths.push_back(dialog.GetPath(i).ToUtf8().str());
    return paths;
}

// One chooser answer: the paths handed to the fake, the strings the buffer must then hold, and the
// number GetCount must report.
struct ChoiceCase {
    const char* label;
    Texts chosen;
    Texts buffer;  // the strings the buffer holds
    int32_t count;
};

// Cases print as their label in test names and failures.
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.label; }

class MultiSelectTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(MultiSelectTest, CountsAndJoinsTheChosenFiles) {
    const ChoiceCase& c = GetParam();
    FakeDialogServices services;
    QWidget owner;
    QStringList files;
    for (const std::string& file : c.chosen) files.append(Utf8ToQString(file));
    services.filesAnswer = files;

    CMultiSelectFileDialog dialog(&owner, services);
    ASSERT_EQ(dialog.DoModal(), CMultiSelectFileDialog::kOk);
    // The fake records the owner of each file request, so exactly one request, owned by the widget
    // given to the constructor, is expected.
    EXPECT_EQ(services.fileOwners, (std::vector<QWidget*>{&owner}));
    EXPECT_EQ(BufferStrings(dialog), c.buffer);
    EXPECT_EQ(dialog.GetCount(), c.count);
    EXPECT_EQ(Paths(dialog), c.chosen);
    // Indexes one past the last file and below zero both give an empty path.
    EXPECT_EQ(dialog.GetPath(c.count).Length(), 0u);
    EXPECT_EQ(dialog.GetPath(-1).Length(), 0u);
}

// With one file the buffer holds just its path. /docs/ab and /docs/a share the characters /docs/a
// but only the folder /docs, so the shared folder ends at a separator. Files with nothing but / in
// common get / itself as the folder, and their relative names keep their subfolders.
INSTANTIATE_TEST_SUITE_P(
    Choices, MultiSelectTest,
    ::testing::Values(ChoiceCase{"OneFile", {"/docs/a.txt"}, {"/docs/a.txt"}, 1},
                      ChoiceCase{"ThreeFilesInOneFolder",
                                 {"/docs/a.txt", "/docs/b.txt", "/docs/c d.txt"},
                                 {"/docs", "a.txt", "b.txt", "c d.txt"},
                                 3},
                      ChoiceCase{"FilesFromTwoFolders",
                                 {"/docs/x/a.txt", "/docs/y/b.txt"},
                                 {"/docs", "x/a.txt", "y/b.txt"},
                                 2},
                      ChoiceCase{"FileInASubfolderOfTheOther",
                                 {"/docs/a.txt", "/docs/sub/b.txt"},
                                 {"/docs", "a.txt", "sub/b.txt"},
                                 2},
                      ChoiceCase{"FoldersSharingAPrefixOfTheirName",
                                 {"/docs/ab/x.txt", "/docs/a/y.txt"},
                                 {"/docs", "ab/x.txt", "a/y.txt"},
                                 2},
                      ChoiceCase{
                          "FilesInTheRoot", {"/a.txt", "/b.txt"}, {"/", "a.txt", "b.txt"}, 2},
                      ChoiceCase{"NothingInCommonButTheRoot",
                                 {"/srv/a.txt", "/home/b.txt"},
                                 {"/", "srv/a.txt", "home/b.txt"},
                                 2}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.label); });

// A dialog never run has an empty buffer: no files, an empty path, and no request to the service.
TEST(MultiSelect, AnEmptyBufferCountsNoFiles) {
    FakeDialogServices services;
    CMultiSelectFileDialog dialog(nullptr, services);
    EXPECT_EQ(dialog.GetCount(), 0);
    EXPECT_EQ(dialog.GetPath(0).Length(), 0u);
    EXPECT_TRUE(services.fileOwners.empty());
}

// First the fake with no answer set, then an explicit empty list; both cancel and leave nothing
// stored.
TEST(MultiSelect, CancelLeavesTheBufferEmpty) {
    FakeDialogServices services;
    CMultiSelectFileDialog dialog(nullptr, services);
    EXPECT_EQ(dialog.DoModal(), CMultiSelectFileDialog::kCancel);
    EXPECT_EQ(dialog.GetCount(), 0);
    services.filesAnswer = QStringList{};
    EXPECT_EQ(dialog.DoModal(), CMultiSelectFileDialog::kCancel);
    EXPECT_EQ(dialog.GetCount(), 0);
}

TEST(MultiSelect, AChoiceMustFitTheBuffer) {
    // One path plus its NUL and the closing empty string: exactly the
    // buffer's size fits, one unit more does not.
    const int32_t fits = CMultiSelectFileDialog::kBufferSize - 2;
    FakeDialogServices services;
    // "/" plus fits - 1 letters is a path of fits units, which takes exactly kBufferSize units
    // together with its NUL and the closing empty string.
    services.filesAnswer = QStringList{QStringLiteral("/") + QString(fits - 1, QLatin1Char('f'))};
    CMultiSelectFileDialog exact(nullptr, services);
    EXPECT_EQ(exact.DoModal(), CMultiSelectFileDialog::kOk);
    EXPECT_EQ(exact.GetCount(), 1);
    EXPECT_EQ(static_cast<int32_t>(exact.GetPath(0).Length()), fits);

    // One letter more makes the choice one unit too long, so DoModal cancels and the buffer stays
    // empty.
    services.filesAnswer = QStringList{QStringLiteral("/") + QString(fits, QLatin1Char('f'))};
    CMultiSelectFileDialog over(nullptr, services);
    EXPECT_EQ(over.DoModal(), CMultiSelectFileDialog::kCancel);
    EXPECT_EQ(over.GetCount(), 0);

    // Many files: "/d", then names of 88 units each; 4 + 92 * 89 units
    // fill the buffer exactly.
    QStringList many;
    for (int i = 0; i < 92; ++i)
        many.append(QStringLiteral("/d/%1").arg(i, 88, 10, QLatin1Char('0')));
    services.filesAnswer = many;
    CMultiSelectFileDialog fitting(nullptr, services);
    EXPECT_EQ(fitting.DoModal(), CMultiSelectFileDialog::kOk);
    EXPECT_EQ(fitting.GetCount(), 92);
    // A 93rd name needs 89 units more than the buffer has, so the whole choice is refused rather
    // than cut short.
    many.append(QStringLiteral("/d/%1").arg(92, 88, 10, QLatin1Char('0')));
    services.filesAnswer = many;
    CMultiSelectFileDialog tooMany(nullptr, services);
    EXPECT_EQ(tooMany.DoModal(), CMultiSelectFileDialog::kCancel);
    EXPECT_EQ(tooMany.GetCount(), 0);
}

TEST(MultiSelect, KeepsEveryCodeUnitOfTheNames) {
    // A name with a byte that is not valid UTF-8 reaches the widgets as a
    // lone surrogate and must come back as the same bytes.
    const std::string odd = "/docs/caf\xE9.txt";
    FakeDialogServices services;
    services.filesAnswer = QStringList{Utf8ToQString(odd), Utf8ToQString("/docs/b.txt")};
    CMultiSelectFileDialog dialog(nullptr, services);
    ASSERT_EQ(dialog.DoModal(), CMultiSelectFileDialog::kOk);
    // Paths are compared as UTF-8 bytes, so the odd name must come back byte for byte.
    EXPECT_EQ(Paths(dialog), (Texts{odd, "/docs/b.txt"}));
}

}  // namespace
