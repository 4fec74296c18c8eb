/*
 * Exercises the list of what to index, a list widget whose lines are the display forms of entries
 * it keeps alongside them. The fixture wires the list to a fake dialog service, a profile in
 * scoped hives and a window whose title serves as the dialog caption. Lines stay sorted ignoring
 * ASCII case, and every load, add, command, drop and batch must keep entry i on line i, which
 * Shown checks on each call. With the duplicate check, adding replaces the first entry of the same
 * name or skips a line that already matches. The context menu offers only the commands that fit
 * the caret line, and batches opened with BeginUpdate defer refreshing until the outermost
 * EndUpdate.
 */
#include "app/CWhatToIndexList.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QWidget>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/QtText.h"
#include "environment/AppProfile.h"
#include "environment/MakeUncPath.h"
#include "tests/app/FakeDialogServices.h"
#include "tests/support/TempDir.h"

namespace {

using Lines = std::vector<std::string>;

// The menu as one text: each item's text, "-" for a separator, "|" between.
std::string MenuText(const QMenu& menu) {
    std::string text;
    for (const QAction* action : menu.actions()) {
        if (!text.empty()) text += "|";
        text += action->isSeparator() ? std::string("-") : ToUtf8String(action->text());
    }
    return text;
}

// Matches the whole item text, so a test gets the exact command or null when the menu leaves it
// out.
QAction* FindAction(const QMenu& menu, const char* text) {
    for (QAction* action : menu.actions()) {
        if (action->text() == QString::fromUtf8(text)) return action;
    }
    return nullptr;
}

// A list inside a window titled as the main dialog, set up as the dialog
// sets it up, with hives and folders of the test's own.
class WhatToIndexListTest : public ::testing::Test {
  protected:
    // Context menu on, web sites off and file drops accepted, as in the dialog; the list is
    // parented to the window, whose title becomes the folder chooser's caption.
    WhatToIndexListTest() {
        window.setWindowTitle(QStringLiteral("Zerivoza Redaded"));
        list = new CWhatToIndexList(&window, services, profile);
        list->setGeometry(0, 0, 400, 300);
        list->EnableContextMenu();
        list->SetAllowWebSites(0);
        list->DragAcceptFiles(true);
    }

    // Every change in these tests goes through the list, so its lines and
    // entries must never disagree.
    void TearDown() override {
        // Any message the fake service was asked to show fails the test, so a test that expects
        // one must clear the record itself.
        for (const auto& message : services.messages) {
            ADD_FAILURE() << "unexpected message " << ToUtf8String(message.caption) << ": "
                          << ToUtf8String(message.text);
        }
    }

    // Creates the folder on disk, since the menu and drop tests tell folders from files by what
    // exists there.
    std::string Folder(const std::string& name) {
        std::filesystem::create_directories(dir.file(name));
        return dir.file(name);
    }
    std::string File(const std::string& name) { return dir.write(name, "text"); }

    void Load(std::initializer_list<std::string> texts) {
        DStringList list_texts;
        for (const std::string& text : texts) list_texts.Add(text.c_str());
        list->LoadFromTexts(list_texts);
    }
    // With check true the duplicate rules apply; with false the entry is added as it is.
    void Add(const std::string& name, int32_t includeSubfolders, bool check = true) {
        WhatToIndexEntry entry;
        entry.name = name.c_str();
        entry.includeSubfolders = includeSubfolders;
        list->AddEntry(entry, check);
    }

    // The lines as shown; also checks that entry i is the one on line i.
    Lines Shown() const {
        Lines lines;
        for (int i = 0; i < list->count(); ++i)
            lines.push_back(ToUtf8String(list->item(i)->text()));
        Lines entries;
        for (int32_t i = 0; i < list->EntryCount(); ++i) {
            entries.push_back(list->EntryAt(i).DisplayForm().str());
        }
        EXPECT_EQ(entries, lines) << "entries and lines disagree";
        return lines;
    }

    // Drags data onto the list and drops it there, as the desktop does:
    // the drop goes to the widget that accepted the drag. True when the
    // drop was taken.
    bool DragAndDrop(const QMimeData& data) {
        // Both events go to the viewport, as in a real drag, and the drop counts only when both
        // were accepted.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &drop);
        return enter.isAccepted() && drop.isAccepted();
    }

    void Select(std::initializer_list<int> rows) {
        // Clears first so only the given rows are selected; the caret is left where it was.
        list->clearSelection();
        for (int row : rows) list->item(row)->setSelected(true);
    }
    // NoUpdate moves the caret without touching the selection, since Remove acts on the selection
    // and the other commands on the caret line.
    void SetCaret(int row) { list->setCurrentRow(row, QItemSelectionModel::NoUpdate); }

    TempDir dir;
    // Members are built in order: the temporary folder, the hives that take it, then the profile;
    // the window is destroyed first and takes the list with it.
    ScopedHives hives{dir};
    AppProfile profile{u"Wendrake Corp.", u"ZerivozaRedaded"};
    FakeDialogServices services;
    QWidget window;
    CWhatToIndexList* list = nullptr;  // owned by window
};

TEST_F(WhatToIndexListTest, LinesSortWithoutRegardToCaseWithEntryIOnLineI) {
    // /a/x comes before /aa because / sorts below a, and /b before /B2 because it is a prefix of
    // it.
    Load({"/b", "/A", "/c<+>", "/a/x", "/B2"});
    EXPECT_EQ(Shown(), (Lines{"/A", "/a/x", "/b", "/B2", "/c<+>"}));
    Add("/aa", 0);
    Add("/C", 1, false);  // a line equal but for case goes after it
    EXPECT_EQ(Shown(), (Lines{"/A", "/a/x", "/aa", "/b", "/B2", "/c<+>", "/C<+>"}));
    EXPECT_EQ(list->EntryAt(6).includeSubfolders, 1);
    EXPECT_EQ(list->EntryAt(6).name.str(), "/C");
    // Indexes past the last entry or below zero give an entry with an empty name.
    EXPECT_TRUE(list->EntryAt(7).name.IsEmpty());
    EXPECT_TRUE(list->EntryAt(-1).name.IsEmpty());
}

TEST_F(WhatToIndexListTest, SavedTextsAreTheLinesInOrderAndLoadBack) {
    Load({"/z<+>", "http://example.com/<2>", "/Y"});
    DStringList saved;
    // SaveToTexts replaces what the list held, so the left-over text must not survive.
    saved.Add("left over");
    list->SaveToTexts(saved);
    // /Y sorts first since / is below h, and the <2> marker is read back as depth 2.
    EXPECT_EQ(saved.ToVector(), (Lines{"/Y", "/z<+>", "http://example.com/<2>"}));
    EXPECT_EQ(list->EntryAt(2).depth, 2);

    Load({"/other"});
    list->LoadFromTexts(saved);
    EXPECT_EQ(Shown(), (Lines{"/Y", "/z<+>", "http://example.com/<2>"}));
}

TEST_F(WhatToIndexListTest, LoadingTwiceReplacesTheContent) {
    Load({"/a", "/a", "/b"});
    EXPECT_EQ(Shown(), (Lines{"/a", "/a", "/b"}));  // loading checks no duplicates
    Load({"/c"});
    EXPECT_EQ(Shown(), (Lines{"/c"}));
}

// loaded, added and expected are relative to the test's folder; depth, includeSubfolders and check
// go to the added entry.
struct AddCase {
    const char* label;
    std::vector<std::string> loaded;  // display forms below the test's folder
    std::string added;                // name below the test's folder
    int32_t depth;
    int32_t includeSubfolders;
    bool check;
    std::vector<std::string> expected;
};

// Cases print as their label in test names and failures.
void PrintTo(const AddCase& c, std::ostream* os) { *os << c.label; }

class AddEntryTest : public WhatToIndexListTest, public ::testing::WithParamInterface<AddCase> {};

TEST_P(AddEntryTest, FollowsTheDuplicateRules) {
    const AddCase& c = GetParam();
    // Real folders, so that on this case-sensitive file system the names
    // that differ in case are different folders.
    for (const char* name : {"A", "b", "B", "x", "X"}) Folder(name);
    // Every name is built under the test's folder, so the expected lines can be compared whole.
    const std::string root = dir.path() + "/";
    DStringList texts;
    for (const std::string& text : c.loaded) texts.Add((root + text).c_str());
    list->LoadFromTexts(texts);

    WhatToIndexEntry entry;
    entry.name = (root + c.added).c_str();
    entry.depth = c.depth;
    entry.includeSubfolders = c.includeSubfolders;
    list->AddEntry(entry, c.check);

    Lines expected;
    for (const std::string& text : c.expected) expected.push_back(root + text);
    EXPECT_EQ(Shown(), expected);
}

// In OnlyTheFirstSameNameIsReplaced loading sorts x before X<+>, as x is its prefix; the added
// x<5> replaces that first x and then sorts after X<+>, since + is below 5. The last case adds a
// name that differs from the loaded one only in bytes outside ASCII, so the names count as
// different and both lines stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddEntryTest,
    ::testing::Values(
        // Loading keeps b and B<+>; the folder a with subfolders then
        // replaces A, the same name without them.
        AddCase{"SameNameOtherMarkerReplaces",
                {"A", "b", "B<+>"},
                "a",
                0,
                1,
                true,
                {"a<+>", "b", "B<+>"}},
        AddCase{"SameLineInOtherCaseAddsNothing", {"A<+>"}, "a", 0, 1, true, {"A<+>"}},
        AddCase{"FileAlreadyListedAddsNothing",
                {"Report.TXT"},
                "report.txt",
                0,
                0,
                true,
                {"Report.TXT"}},
        AddCase{"OnlyTheFirstSameNameIsReplaced", {"x", "X<+>"}, "x", 5, 0, true, {"X<+>", "x<5>"}},
        AddCase{"NewNameIsAdded", {"A"}, "b", 0, 1, true, {"A", "b<+>"}},
        AddCase{"WithoutCheckDuplicatesStay", {"A", "b"}, "A", 0, 0, false, {"A", "A", "b"}},
        AddCase{"OnlyAsciiLettersIgnoreCaseInNames",
                {"\xC3\x84"},
                "\xC3\xA4",
                0,
                1,
                true,
                {"\xC3\x84", "\xC3\xA4<+>"}}),
    [](const ::testing::TestParamInfo<AddCase>& info) { return std::string(info.param.label); });

TEST_F(WhatToIndexListTest, TheCaretGoesToTheAddedLine) {
    Load({"/a", "/c", "/e"});
    // /d lands between /c and /e at index 2, then /b lands at 1, and the caret follows each added
    // line.
    Add("/d", 0);
    EXPECT_EQ(list->CaretIndex(), 2);
    Add("/b", 1);
    EXPECT_EQ(list->CaretIndex(), 1);
    EXPECT_TRUE(list->selectedItems().isEmpty()) << "the caret moves, the selection does not";
}

// The menu for the caret line, for entries of every kind.
struct MenuCase {
    const char* label;
    std::string entry;  // display form; "$" stands for the test's folder
    std::string expected;
};

// Cases print as their label in test names and failures.
void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.label; }

// Ends every menu: a separator, then the commands that need no caret line.
const char* const kTail = "-|Clear list|Add file...|Add folder...";

class ContextMenuTest : public WhatToIndexListTest,
                        public ::testing::WithParamInterface<MenuCase> {};

TEST_P(ContextMenuTest, OffersTheCommandsThatApply) {
    const MenuCase& c = GetParam();
    Folder("folder");
    File("file.txt");
    // Replaces only the first $, so each entry names a path inside the test's folder.
    std::string text = c.entry;
    if (size_t at = text.find('$'); at != std::string::npos) text.replace(at, 1, dir.path());
    if (!text.empty()) {
        // A second line makes sure the menu follows the caret line and not simply the only line.
        Load({text, "/zzz-another-line"});
        for (int row = 0; row < list->count(); ++row) {
            // The caret goes to whichever row holds the case's entry after sorting.
            if (list->EntryAt(row).DisplayForm().str() == text) SetCaret(row);
        }
        ASSERT_EQ(list->CurrentEntry().DisplayForm().str(), text);
    }
    std::unique_ptr<QMenu> menu = list->BuildContextMenu();
    EXPECT_EQ(MenuText(*menu), c.expected);
}

// A file, a missing folder and a UNC path get only Remove. An existing folder and a drive root
// also get the subfolder toggle and Make UNC, the toggle reading Do not include when the entry has
// <+>. A mail folder, whatever the case of its scheme, gets the toggle but not Make UNC.
INSTANTIATE_TEST_SUITE_P(
    Entries, ContextMenuTest,
    ::testing::Values(MenuCase{"EmptyList", "", kTail},
                      MenuCase{"File", "$/file.txt", std::string("Remove|") + kTail},
                      MenuCase{"FolderAlone", "$/folder",
                               std::string("Include subfolders|Remove|Make UNC|") + kTail},
                      MenuCase{"FolderWithSubfolders", "$/folder<+>",
                               std::string("Do not include subfolders|Remove|Make UNC|") + kTail},
                      MenuCase{"MissingFolder", "$/missing<+>", std::string("Remove|") + kTail},
                      MenuCase{"UncPath", "\\\\server\\share\\docs<+>",
                               std::string("Remove|") + kTail},
                      MenuCase{"DriveRootCountsAsFolder", "C:\\",
                               std::string("Include subfolders|Remove|Make UNC|") + kTail},
                      MenuCase{"MailFolder", "outlook://Inbox",
                               std::string("Include subfolders|Remove|") + kTail},
                      MenuCase{"MailFolderAnyCase", "OutLook://Inbox<+>",
                               std::string("Do not include subfolders|Remove|") + kTail}),
    [](const ::testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.label); });

TEST_F(WhatToIndexListTest, MenuWithoutACaretLineOffersOnlyTheListCommands) {
    Load({Folder("folder")});
    // An invalid index leaves no caret line though a folder is listed, so only the list commands
    // remain.
    list->setCurrentIndex(QModelIndex());
    EXPECT_EQ(MenuText(*list->BuildContextMenu()), kTail);
}

TEST_F(WhatToIndexListTest, MenuOffersWebSitesOnlyWhenAllowed) {
    list->SetAllowWebSites(1);
    EXPECT_EQ(MenuText(*list->BuildContextMenu()), std::string(kTail) + "|Add web site...");
}

TEST_F(WhatToIndexListTest, AMenuItemRunsItsCommand) {
    std::string folder = Folder("folder");
    Load({folder});
    SetCaret(0);
    std::unique_ptr<QMenu> menu = list->BuildContextMenu();
    QAction* include = FindAction(*menu, "Include subfolders");
    ASSERT_NE(include, nullptr);
    // Triggering the action adds the subfolder marker to the caret line.
    include->trigger();
    EXPECT_EQ(Shown(), (Lines{folder + "<+>"}));
}

// Records the menu the right button would show instead of showing it.
class MenuRecordingList : public CWhatToIndexList {
  public:
    using CWhatToIndexList::CWhatToIndexList;
    std::vector<std::string> shown;
    std::vector<int> caretWhenShown;

  protected:
    // Records the menu text and the caret at the moment of showing, so tests can see which line
    // the menu was built for.
    void ShowContextMenu(QMenu& menu, const QPoint& /*globalPosition*/) override {
        shown.push_back(MenuText(menu));
        caretWhenShown.push_back(CaretIndex());
    }
};

class RightButtonTest : public ::testing::Test {
  protected:
    RightButtonTest() {
        list = new MenuRecordingList(&window, services, profile);
        list->setGeometry(0, 0, 400, 300);
        list->SetAllowWebSites(0);
        DStringList texts;
        for (const char* text : {"/a", "/b", "/c", "/d"}) texts.Add(text);
        list->LoadFromTexts(texts);
        // The window is shown and laid out so that visualItemRect gives real rectangles to click
        // in.
        window.resize(400, 300);
        window.show();
        list->doItemsLayout();
    }

    void PressRight(int row) {
        // Presses at the centre of the row's rectangle, with the matching global position.
        QPoint at = list->visualItemRect(list->item(row)).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, list->viewport()->mapToGlobal(at),
                          Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &press);
    }

    TempDir dir;
    ScopedHives hives{dir};
    AppProfile profile{u"Wendrake Corp.", u"ZerivozaRedaded"};
    FakeDialogServices services;
    QWidget window;
    MenuRecordingList* list = nullptr;
};

TEST_F(RightButtonTest, MovesTheCaretKeepsTheSelectionAndShowsTheMenu) {
    list->EnableContextMenu();
    list->item(0)->setSelected(true);
    // /c is no existing path, so its menu holds only Remove and the list commands; the press moves
    // the caret to row 2 while row 0 stays the only selected line.
    PressRight(2);
    EXPECT_EQ(list->shown, (std::vector<std::string>{std::string("Remove|") + kTail}));
    EXPECT_EQ(list->caretWhenShown, (std::vector<int>{2}));
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->selectedItems().front(), list->item(0));
}

TEST_F(RightButtonTest, ShowsNothingUntilTheMenuIsEnabledOrDuringABatch) {
    // EnableContextMenu has not been called yet, so the press shows nothing.
    PressRight(1);
    EXPECT_TRUE(list->shown.empty());
    list->EnableContextMenu();
    // Inside a batch the menu is held back too; after EndUpdate the same press shows it once, with
    // no message.
    list->BeginUpdate();
    PressRight(1);
    EXPECT_TRUE(list->shown.empty());
    list->EndUpdate();
    PressRight(1);
    EXPECT_EQ(list->shown.size(), 1u);
    EXPECT_TRUE(services.messages.empty());
}

TEST_F(WhatToIndexListTest, RemoveDeletesTheSelectionAndPutsTheCaretOnTheLastLine) {
    Load({"/1", "/2", "/3", "/4", "/5", "/6"});
    SetCaret(0);
    // Rows 1 and 4 are /2 and /5; the caret on row 0 plays no part.
    Select({1, 4});
    list->OnCommand(CWhatToIndexList::kRemove);
    EXPECT_EQ(Shown(), (Lines{"/1", "/3", "/4", "/6"}));
    EXPECT_EQ(list->CaretIndex(), 3);
}

TEST_F(WhatToIndexListTest, RemoveActsOnTheSelectionNotTheCaret) {
    Load({"/1", "/2", "/3"});
    list->clearSelection();
    SetCaret(1);
    // With nothing selected Remove removes nothing, even with a caret line.
    list->OnCommand(CWhatToIndexList::kRemove);
    EXPECT_EQ(Shown(), (Lines{"/1", "/2", "/3"}));
    Select({0, 1, 2});
    list->OnCommand(CWhatToIndexList::kRemove);
    EXPECT_EQ(Shown(), Lines{});
}

TEST_F(WhatToIndexListTest, IncludeAndDoNotIncludeReplaceTheCaretLineAtItsSortedPlace) {
    // /t/a! sits between /t/a and /t/a<+> because ! sorts below <, so toggling the marker moves
    // the line from index 0 to 1 and back, and the caret moves with it.
    Load({"/t/a", "/t/a!"});
    SetCaret(0);
    list->OnCommand(CWhatToIndexList::kIncludeSubfolders);
    EXPECT_EQ(Shown(), (Lines{"/t/a!", "/t/a<+>"}));
    EXPECT_EQ(list->CaretIndex(), 1);
    EXPECT_EQ(list->EntryAt(1).includeSubfolders, 1);

    list->OnCommand(CWhatToIndexList::kDoNotIncludeSubfolders);
    EXPECT_EQ(Shown(), (Lines{"/t/a", "/t/a!"}));
    EXPECT_EQ(list->CaretIndex(), 0);
    EXPECT_EQ(list->EntryAt(0).includeSubfolders, 0);
}

TEST_F(WhatToIndexListTest, CommandsOnTheCaretLineNeedOne) {
    Load({"/t/a", "/t/b<+>"});
    std::vector<DWString> asked;
    // The converter records each call, so the test can show that no command reached it.
    list->SetUncConverter([&](const DWString& name) {
        asked.push_back(name);
        return DWString(u"\\\\server\\share");
    });
    list->setCurrentIndex(QModelIndex());
    // With no caret line none of these ids, nor the unknown 9999, changes the lines.
    for (int id : std::initializer_list<int>{
             CWhatToIndexList::kIncludeSubfolders, CWhatToIndexList::kDoNotIncludeSubfolders,
             CWhatToIndexList::kMakeUnc, CWhatToIndexList::kAddWebSite, 9999}) {
        list->OnCommand(id);
        EXPECT_EQ(Shown(), (Lines{"/t/a", "/t/b<+>"})) << "command " << id;
    }
    EXPECT_TRUE(asked.empty());
}

// Make UNC on a machine whose mount table (a file of the test's own) has a
// network share mounted inside the test's folder.
TEST_F(WhatToIndexListTest, MakeUncReplacesTheNameOnANetworkMountAndKeepsTheMarker) {
    std::string mounted = Folder("mnt/sub");
    std::string local = Folder("local");
    NetworkShares::Sources sources;
    // The table mounts a cifs share of //server/cases on the test's mnt folder, so mnt/sub lies
    // inside it; the root line mounts an ext4 disk.
    sources.mountInfo = dir.write("mountinfo",
                                  "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                  "30 22 0:40 / " +
                                      dir.file("mnt") + " rw - cifs //server/cases rw\n");
    // Samba configuration and user shares point at names the test never creates, so only the mount
    // table supplies a share.
    sources.sambaConfig = dir.file("no-smb.conf");
    sources.userShareFolder = dir.file("no-usershares");
    sources.computerName = "HOST";
    list->SetUncConverter([&](const DWString& path) { return MakeUncPath(path, sources); });
    Load({mounted + "<+>", local, "/a"});

    SetCaret(2);
    ASSERT_EQ(list->CurrentEntry().name.str(), mounted);
    std::unique_ptr<QMenu> menu = list->BuildContextMenu();
    QAction* makeUnc = FindAction(*menu, "Make UNC");
    ASSERT_NE(makeUnc, nullptr);
    makeUnc->trigger();
    // The mounted path becomes the server, the share and the rest with backslashes, keeping <+>;
    // it stays at index 2 since a backslash sorts above /.
    EXPECT_EQ(Shown(), (Lines{"/a", local, "\\\\server\\cases\\sub<+>"}));
    EXPECT_EQ(list->CaretIndex(), 2);

    // A folder on no network mount has no network form: nothing changes.
    SetCaret(1);
    list->OnCommand(CWhatToIndexList::kMakeUnc);
    EXPECT_EQ(Shown(), (Lines{"/a", local, "\\\\server\\cases\\sub<+>"}));
    EXPECT_EQ(list->CaretIndex(), 1);

    // The network name is offered no second conversion.
    SetCaret(2);
    EXPECT_EQ(FindAction(*list->BuildContextMenu(), "Make UNC"), nullptr);
}

TEST_F(WhatToIndexListTest, ClearEmptiesLinesAndEntries) {
    Load({"/a", "/b<+>"});
    // Clearing again on the empty list still leaves no entries.
    list->OnCommand(CWhatToIndexList::kClearList);
    EXPECT_EQ(Shown(), Lines{});
    EXPECT_EQ(list->EntryCount(), 0);
    list->OnCommand(CWhatToIndexList::kClearList);
    EXPECT_EQ(list->EntryCount(), 0);
}

TEST_F(WhatToIndexListTest, AddFolderTakesTheOwnersCaptionAndItsRememberedFolder) {
    std::string first = Folder("first");
    services.folderAnswer = Utf8ToQString(first);
    // The fake answers with the first folder, and a chosen folder is added with subfolders.
    list->OnCommand(CWhatToIndexList::kAddFolder);
    EXPECT_EQ(Shown(), (Lines{first + "<+>"}));

    std::string second = Folder("second");
    services.folderAnswer = Utf8ToQString(second);
    list->OnCommand(CWhatToIndexList::kAddFolder);
    EXPECT_EQ(Shown(), (Lines{first + "<+>", second + "<+>"}));

    ASSERT_EQ(services.folderRequests.size(), 2u);
    EXPECT_EQ(services.folderRequests[0].owner, &window);
    EXPECT_EQ(services.folderRequests[0].title, QStringLiteral("Zerivoza Redaded"));
    // The first request has no starting folder and the second starts at the folder chosen before;
    // the caption is the window's title.
    EXPECT_EQ(services.folderRequests[0].initialFolder, QString());
    EXPECT_EQ(services.folderRequests[1].initialFolder, Utf8ToQString(first));
}

TEST_F(WhatToIndexListTest, AddFolderReplacesTheSameFolderWithoutSubfolders) {
    std::string folder = Folder("A");
    Load({folder, dir.path() + "/b"});
    services.folderAnswer = Utf8ToQString(folder);
    // Adding the folder again, now with subfolders, replaces the loaded line without the marker.
    list->OnCommand(CWhatToIndexList::kAddFolder);
    EXPECT_EQ(Shown(), (Lines{folder + "<+>", dir.path() + "/b"}));
}

TEST_F(WhatToIndexListTest, CancelledChoosersAddNothing) {
    Load({"/a"});
    // Neither answer is set on the fake, so both choosers cancel: one request each, no line added,
    // and nothing stored under DirectoryBrowser for the window's title.
    list->OnCommand(CWhatToIndexList::kAddFolder);
    list->OnCommand(CWhatToIndexList::kAddFile);
    EXPECT_EQ(Shown(), (Lines{"/a"}));
    EXPECT_EQ(services.folderRequests.size(), 1u);
    EXPECT_EQ(services.fileOwners.size(), 1u);
    EXPECT_EQ(profile.GetProfileStringW(u"DirectoryBrowser", u"Zerivoza Redaded", u"none"),
              DWString(u"none"));
}

TEST_F(WhatToIndexListTest, AddFileAddsEveryChosenFileWithoutMarker) {
    std::string a = File("docs/a.txt");
    std::string b = File("docs/B.txt");
    std::string c = File("other/c.txt");
    Load({a});
    // a is already listed and is skipped; B.txt sorts after a.txt ignoring case, and files get no
    // marker.
    services.filesAnswer = QStringList{Utf8ToQString(b), Utf8ToQString(a), Utf8ToQString(c)};
    list->OnCommand(CWhatToIndexList::kAddFile);
    EXPECT_EQ(Shown(), (Lines{a, b, c}));
    EXPECT_EQ(services.fileOwners, (std::vector<QWidget*>{&window}));
}

TEST_F(WhatToIndexListTest, DroppedFolderGetsSubfoldersAndFileNone) {
    std::string folder = Folder("dropped");
    std::string file = File("dropped/file.txt");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(Utf8ToQString(folder)),
                  QUrl::fromLocalFile(Utf8ToQString(file)),
                  QUrl(QStringLiteral("https://example.com/page"))});
    EXPECT_TRUE(DragAndDrop(data));
    EXPECT_EQ(Shown(), (Lines{file, folder + "<+>"}));  // "/" sorts before "<"

    // The same drop again adds nothing.
    EXPECT_TRUE(DragAndDrop(data));
    EXPECT_EQ(Shown(), (Lines{file, folder + "<+>"}));  // "/" sorts before "<"
}

TEST_F(WhatToIndexListTest, DroppedNameKeepsBytesThatAreNotUtf8) {
    std::string file = File("caf\xE9.txt");
    QMimeData data;
    data.setData(
        QStringLiteral("text/uri-list"),
        QByteArray("file://") + QByteArray::fromStdString(file).toPercentEncoding("/") + "\r\n");
    ASSERT_TRUE(list->AddDroppedFiles(data));
    ASSERT_EQ(list->EntryCount(), 1);
    EXPECT_EQ(list->EntryAt(0).name.str(), file);
    EXPECT_EQ(list->EntryAt(0).includeSubfolders, 0);
}

TEST_F(WhatToIndexListTest, DropsAreRefusedWhenSwitchedOffOrWithoutLocalFiles) {
    std::string folder = Folder("dropped");
    QMimeData local;
    local.setUrls({QUrl::fromLocalFile(Utf8ToQString(folder))});
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.com/"))});

    // Data without a local file is refused even while drops are on.
    EXPECT_FALSE(DragAndDrop(web));
    list->DragAcceptFiles(false);
    EXPECT_FALSE(DragAndDrop(local));
    EXPECT_EQ(Shown(), Lines{});
    list->DragAcceptFiles(true);
    EXPECT_TRUE(DragAndDrop(local));
    EXPECT_EQ(Shown(), (Lines{folder + "<+>"}));
}

TEST_F(WhatToIndexListTest, ALineChangedBehindTheListsBackIsReportedAsInconsistent) {
    Load({"/a", "/b<+>"});
    // addItem bypasses the entries, so the list reports the mismatch once, with itself as owner.
    list->addItem(QStringLiteral("/stray"));
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0].owner, list);
    EXPECT_EQ(services.messages[0].caption, QStringLiteral("Inconsistent"));
    // The lines each followed by a space, a newline, then the entries' display forms the same way;
    // /stray has no entry.
    EXPECT_EQ(services.messages[0].text, QStringLiteral("/a /b<+> /stray \n/a /b<+> "));
    // Cleared so that TearDown does not fail on this expected message.
    services.messages.clear();
}

TEST_F(WhatToIndexListTest, BatchesNestAndRefreshOnceAtTheOutermostEnd) {
    list->BeginUpdate();
    list->BeginUpdate();
    Add("/b", 1);
    Add("/a", 0);
    list->EndUpdate();
    // The inner EndUpdate leaves the outer batch open, so the extent is still 0.
    EXPECT_EQ(list->HorizontalExtent(), 0) << "refreshed before the outer batch ended";
    list->EndUpdate();
    EXPECT_EQ(list->HorizontalExtent(),
              list->fontMetrics().horizontalAdvance(QStringLiteral("/b<+>")));
    EXPECT_EQ(list->CaretIndex(), 0);
    // An unmatched end does not switch refreshing off.
    list->EndUpdate();
    // Outside any batch each add refreshes at once, so the extent grows to the new widest line.
    Add("/a-much-longer-line-than-the-others", 0);
    EXPECT_EQ(list->HorizontalExtent(), list->fontMetrics().horizontalAdvance(
                                            QStringLiteral("/a-much-longer-line-than-the-others")));
}

}  // namespace
