// CWhatToIndexList: the list box "Folders to index" of the main dialog. It
// holds what is to be indexed as WhatToIndexEntry values, one line per entry
// in its display form, sorted without regard to case, with entry i always
// shown on line i. It is filled by the saved texts, the commands 1068 to
// 1075 (the dialog forwards its "add...", "remove" and "clear" buttons as
// 1072, 1071 and 1075), its right-button menu and files dropped on it.
// Owned by the main dialog as its child widget; user-interface thread only.
#pragma once

#include <QListWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "app/WhatToIndexEntry.h"
#include "foundation/DArrayAsVector.h"
#include "foundation/DStringList.h"
#include "foundation/DWString.h"

class AppProfile;
class DialogServices;
class QMenu;
class QMimeData;

class CWhatToIndexList : public QListWidget {
    Q_OBJECT

  public:
    // The commands of the list, also the ids of its menu items.
    enum Command {
        kIncludeSubfolders = 1068,
        kMakeUnc = 1069,
        kDoNotIncludeSubfolders = 1070,
        kRemove = 1071,
        kAddFolder = 1072,
        kAddFile = 1073,
        kAddWebSite = 1074,
        kClearList = 1075,
    };

    CWhatToIndexList(QWidget* parent, DialogServices& services, AppProfile& profile);
    ~CWhatToIndexList() override;

    // Web sites are allowed at construction; the dialog switches them off.
    void SetAllowWebSites(int32_t allow) { allowWebSites_ = allow; }
    // The right-button menu is off at construction until the owner enables it.
    void EnableContextMenu() { contextMenuDisabled_ = 0; }
    bool ContextMenuEnabled() const { return contextMenuDisabled_ == 0; }
    // Whether files and folders dropped from other programs are taken.
    void DragAcceptFiles(bool accept);

    // Replaces the content by the entries read from their display forms.
    void LoadFromTexts(const DStringList& texts);
    // Empties texts, then appends every entry's display form in line order.
    void SaveToTexts(DStringList& texts) const;

    // How "Make UNC" finds a name's network form; MakeUncPath unless
    // replaced (tests give their own network).
    using UncConverter = std::function<DWString(const DWString&)>;
    void SetUncConverter(UncConverter converter) { uncConverter_ = std::move(converter); }

    // Runs a command (Command above); other ids do nothing.
    void OnCommand(int id);

    // Replaces the content by the entries, without duplicate check.
    void SetEntries(const DArrayAsVector<WhatToIndexEntry>& entries);
    // Adds an entry at its sorted place. With checkDuplicates, nothing
    // happens when its display form is a line already (any case), and an
    // entry of the same name (ASCII case ignored) with another marker is
    // replaced by it.
    void AddEntry(const WhatToIndexEntry& entry, bool checkDuplicates);

    // Batch changes nest; when the outermost ends the list is refreshed and
    // the line last inserted or deleted becomes the caret line.
    void BeginUpdate();
    void EndUpdate();
    // Widest line to the horizontal extent, then the check that lines and
    // entries agree ("Inconsistent" message when they do not). Nothing
    // while a batch change is open.
    void Refresh();

    int32_t EntryCount() const { return entries_.Count(); }
    // The entry on line i; an entry with an empty name outside the list.
    const WhatToIndexEntry& EntryAt(int32_t i) const;
    // The caret line, -1 when there is none.
    int32_t CaretIndex() const;
    // A copy of the entry on the caret line, or one with an empty name.
    WhatToIndexEntry CurrentEntry() const;
    // Width in pixels of the widest line at the last Refresh.
    int32_t HorizontalExtent() const { return horizontalExtent_; }

    // The menu the right button shows for the caret line: the commands that
    // apply to the current entry, each running OnCommand when triggered.
    std::unique_ptr<QMenu> BuildContextMenu();

    // Takes the local files and folders of a drop: folders with their
    // subfolders, files alone, each with the duplicate check. True when the
    // data held at least one local file.
    bool AddDroppedFiles(const QMimeData& data);

  protected:
    // Shows the menu at a screen position until the user chooses or leaves.
    virtual void ShowContextMenu(QMenu& menu, const QPoint& globalPosition);

    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void InsertEntry(const WhatToIndexEntry& entry);
    void DeleteAt(int32_t position);
    void SetCaret(int32_t line);
    void OpenContextMenu(const QPoint& globalPosition);
    void SetIncludeSubfolders(int32_t include);
    void MakeUnc();
    void RemoveSelection();
    void ClearList();
    void AddFolder();
    void AddFiles();

    DialogServices& services_;
    AppProfile& profile_;
    int32_t allowWebSites_ = 1;
    int32_t contextMenuDisabled_ = 1;
    int32_t updateDepth_ = 0;
    int32_t rememberedPosition_ = -1;
    int32_t horizontalExtent_ = 0;
    UncConverter uncConverter_;
    DArrayAsVector<WhatToIndexEntry> entries_{20};
};
