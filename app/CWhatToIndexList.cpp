/*
 * Keeps two sequences in step: the widget's text lines and entries_, where entry i is always shown
 * on line i, sorted case-insensitively. InsertEntry finds a line's place by binary search and
 * fills both sequences; DeleteAt removes from both. Every change runs between BeginUpdate and
 * EndUpdate. While updateDepth_ is above zero, the model's row signals do not call Refresh; the
 * outermost EndUpdate refreshes once and moves the caret to rememberedPosition_. Commands come
 * through OnCommand, from a menu built anew each time it opens, and from drops, the file dialog
 * and the folder browser.
 */
#include "app/CWhatToIndexList.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <algorithm>
#include <utility>
#include <vector>

#include "app/CDirectoryBrowser.h"
#include "app/CMultiSelectFileDialog.h"
#include "app/DialogServices.h"
#include "app/QtText.h"
#include "environment/MakeUncPath.h"
#include "environment/SystemUtilities.h"
#include "foundation/PathUtils.h"
#include "platform/FileSystem.h"

namespace {

// The pointer is valid only while text lives; callers pass temporaries that last until the end of
// the comparison expression.
const char16_t* Units(const QString& text) {
    return reinterpret_cast<const char16_t*>(text.utf16());
}

bool FolderExists(const DString& name) { return SystemUtilities::FolderExists(name.c_str()); }

// Only A to Z are lowered, so the bytes of non-ASCII UTF-8 characters are compared exactly.
char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Unequal lengths fail at once; "/Data" and "/data" compare equal.
bool EqualAsciiNoCase(const DString& a, const DString& b) {
    if (a.Length() != b.Length()) return false;
    for (int32_t i = 0; i < a.Length(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

// A text shorter than the prefix fails when i reaches its length; an empty prefix always matches.
bool StartsWithAsciiNoCase(const DString& text, const char* prefix) {
    int32_t i = 0;
    for (; prefix[i] != '\0'; ++i) {
        if (i >= text.Length() || AsciiLower(text[i]) != AsciiLower(prefix[i])) return false;
    }
    return true;
}

// The path of a dropped local file as the bytes the file system holds.
// Percent-decoding the path keeps a name that is not valid UTF-8; a file
// URL with a host names a share and goes through Qt's own conversion.
DString DroppedPath(const QUrl& url) {
    DString path;
    if (!url.host().isEmpty()) {
        path = ToDString(url.toLocalFile());
    } else {
        // The fully encoded path is plain ASCII, so toLatin1 loses nothing; decoding "%C3%A9"
        // yields the two bytes C3 A9 unchanged.
        QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        path = DString(bytes.constData(), static_cast<int32_t>(bytes.size()));
    }
    // Some programs drag a folder as ".../name/"; the list holds it without.
    if (path.Length() > 1 && path[path.Length() - 1] == FileSystem::kSeparator) path.Truncate(-1);
    return path;
}

// True as soon as one URL is local, even when others in the same drop are not.
bool HasLocalFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) return false;
    const QList<QUrl> urls = data->urls();
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

// Built once and returned by reference, so EntryAt can return a reference even for an index
// outside the list.
const WhatToIndexEntry& NoEntry() {
    static const WhatToIndexEntry none;
    return none;
}

}  // namespace

CWhatToIndexList::CWhatToIndexList(QWidget* parent, DialogServices& services, AppProfile& profile)
    : QListWidget(parent),
      services_(services),
      profile_(profile),
      uncConverter_([](const DWString& path) { return MakeUncPath(path); }) {
    // Extended selection lets Remove delete several lines at once.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Qt's own moving of lines stays off; it would reorder the lines without reordering entries_.
    setDragDropMode(QAbstractItemView::NoDragDrop);
    // Long paths scroll sideways rather than lose their ends; every line is
    // measured for its own width.
    setUniformItemSizes(false);
    setTextElideMode(Qt::ElideNone);
    // The list keeps its own case-insensitive order; Qt's sort is case-sensitive.
    setSortingEnabled(false);
    // Drops stay refused until the owner calls DragAcceptFiles(true).
    DragAcceptFiles(false);
    // A line added or removed behind the list's back, outside a batch change,
    // is caught by the consistency check at once.
    connect(model(), &QAbstractItemModel::rowsInserted, this, [this] {
        if (updateDepth_ == 0) Refresh();
    });
    connect(model(), &QAbstractItemModel::rowsRemoved, this, [this] {
        if (updateDepth_ == 0) Refresh();
    });
}

// Disconnecting first keeps the rowsRemoved signals, sent while the base class empties the model,
// from running Refresh on members already destroyed.
CWhatToIndexList::~CWhatToIndexList() {
    // The base class removes the lines after this part is gone.
    disconnect(model(), nullptr, this, nullptr);
}

// Drops arrive at the viewport, so both it and the widget must accept them.
void CWhatToIndexList::DragAcceptFiles(bool accept) {
    setAcceptDrops(accept);
    viewport()->setAcceptDrops(accept);
}

void CWhatToIndexList::LoadFromTexts(const DStringList& texts) {
    DArrayAsVector<WhatToIndexEntry> entries(texts.Count());
    for (int32_t i = 0; i < texts.Count(); ++i) {
        entries.Add(WhatToIndexEntry::FromDisplayForm(texts.Get(i)));
    }
    SetEntries(entries);
}

// Lines are sorted, so texts come out in sorted order, whatever order LoadFromTexts received.
void CWhatToIndexList::SaveToTexts(DStringList& texts) const {
    texts.Clear();
    for (const WhatToIndexEntry& entry : entries_) texts.Add(entry.DisplayForm());
}

void CWhatToIndexList::OnCommand(int id) {
    switch (id) {
        case kIncludeSubfolders:
            SetIncludeSubfolders(1);
            break;
        case kDoNotIncludeSubfolders:
            SetIncludeSubfolders(0);
            break;
        case kMakeUnc:
            MakeUnc();
            break;
        case kRemove:
            RemoveSelection();
            break;
        case kClearList:
            ClearList();
            break;
        case kAddFolder:
            AddFolder();
            break;
        case kAddFile:
            AddFiles();
            break;
        default:
            // kAddWebSite included: this program has no web-site dialog.
            break;
    }
}

// Without the duplicate check, repeated texts give repeated lines; the batch makes one Refresh for
// the whole fill.
void CWhatToIndexList::SetEntries(const DArrayAsVector<WhatToIndexEntry>& entries) {
    BeginUpdate();
    clear();
    entries_.Clear();
    for (const WhatToIndexEntry& entry : entries) AddEntry(entry, false);
    EndUpdate();
}

void CWhatToIndexList::AddEntry(const WhatToIndexEntry& entry, bool checkDuplicates) {
    WhatToIndexEntry added = entry;  // entry may be one of ours, moved below
    if (checkDuplicates) {
        QString line = ToQString(added.DisplayForm());
        // Returns before BeginUpdate, so an exact duplicate causes no refresh and no caret move.
        for (int32_t i = 0; i < count(); ++i) {
            if (CompareNoCase(Units(item(i)->text()), Units(line)) == 0) return;
        }
    }
    BeginUpdate();
    if (checkDuplicates) {
        // Only the first entry of the same name is deleted. Because it is deleted before
        // InsertEntry runs, the caret ends on the new line.
        for (int32_t i = 0; i < entries_.Count(); ++i) {
            if (EqualAsciiNoCase(entries_[i].name, added.name)) {
                DeleteAt(i);
                break;
            }
        }
    }
    InsertEntry(added);
    EndUpdate();
}

void CWhatToIndexList::BeginUpdate() {
    ++updateDepth_;
}

// rememberedPosition_ holds the line of the last InsertEntry or DeleteAt in the batch.
void CWhatToIndexList::EndUpdate() {
    // An EndUpdate without its BeginUpdate would otherwise switch refreshing
    // off for good.
    if (updateDepth_ == 0) return;
    if (--updateDepth_ != 0) return;
    Refresh();
    SetCaret(rememberedPosition_);
}

void CWhatToIndexList::Refresh() {
    if (updateDepth_ != 0) return;
    QFontMetrics metrics = fontMetrics();
    int widest = 0;
    for (int32_t i = 0; i < count(); ++i) {
        widest = std::max(widest, metrics.horizontalAdvance(item(i)->text()));
    }
    // An empty list keeps the extent measured before.
    if (widest > 0) horizontalExtent_ = widest;

    // Both sides are joined with spaces and compared case-insensitively, so any line that differs
    // from its entry's display form shows both sequences in the message.
    QString lines;
    for (int32_t i = 0; i < count(); ++i) lines += item(i)->text() + u' ';
    QString shown;
    for (const WhatToIndexEntry& entry : entries_) shown += ToQString(entry.DisplayForm()) + u' ';
    if (CompareNoCase(Units(lines), Units(shown)) != 0) {
        services_.ShowMessage(this, QStringLiteral("Inconsistent"), lines + u'\n' + shown);
    }
}

const WhatToIndexEntry& CWhatToIndexList::EntryAt(int32_t i) const {
    if (i < 0 || i >= entries_.Count()) return NoEntry();
    return entries_[i];
}

int32_t CWhatToIndexList::CaretIndex() const {
    return currentRow();
}

WhatToIndexEntry CWhatToIndexList::CurrentEntry() const {
    int32_t line = CaretIndex();
    // Both counts are checked, because lines and entries may disagree.
    if (line < 0 || line >= entries_.Count() || line >= count()) return WhatToIndexEntry();
    return entries_[line];
}

// Starts with every item, then drops the ids that do not apply; an id listed twice does no harm.
// For an existing non-UNC folder that includes subfolders, "Include subfolders" goes, and "Do not
// include subfolders", Remove and Make UNC stay.
std::unique_ptr<QMenu> CWhatToIndexList::BuildContextMenu() {
    WhatToIndexEntry current = CurrentEntry();
    const DString& tested = current.name;
    bool exists = FolderExists(tested);

    std::vector<int> removed;
    // Make UNC is offered only for a folder that exists and is not already in UNC form.
    if (IsUnc(tested.c_str()) || !exists) removed.push_back(kMakeUnc);
    removed.push_back(current.includeSubfolders != 0 ? kIncludeSubfolders
                                                     : kDoNotIncludeSubfolders);
    // With no caret line the name is blank, so no command on an entry is left.
    if (tested.IsBlank()) {
        removed.insert(removed.end(),
                       {kMakeUnc, kIncludeSubfolders, kDoNotIncludeSubfolders, kRemove});
    }
    // Mail folders have no path to test, yet may be walked with or without
    // their subfolders.
    if (!exists && !StartsWithAsciiNoCase(tested, "outlook://")) {
        removed.insert(removed.end(), {kIncludeSubfolders, kDoNotIncludeSubfolders});
    }
    if (!allowWebSites_) removed.push_back(kAddWebSite);

    // Table order is menu order; a null text marks the separator, which is added unconditionally.
    static const struct {
        int id;
        const char* text;
    } kItems[] = {
        {kIncludeSubfolders, "Include subfolders"},
        {kDoNotIncludeSubfolders, "Do not include subfolders"},
        {kRemove, "Remove"},
        {kMakeUnc, "Make UNC"},
        {0, nullptr},  // separator
        {kClearList, "Clear list"},
        {kAddFile, "Add file..."},
        {kAddFolder, "Add folder..."},
        {kAddWebSite, "Add web site..."},
    };
    auto menu = std::make_unique<QMenu>();
    for (const auto& menuItem : kItems) {
        if (menuItem.text == nullptr) {
            menu->addSeparator();
            continue;
        }
        int id = menuItem.id;
        if (std::find(removed.begin(), removed.end(), id) != removed.end()) continue;
        QAction* action = menu->addAction(QString::fromUtf8(menuItem.text));
        action->setData(id);
        // The id is captured by value, so each action runs its own command.
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }
    return menu;
}

// Returns true even when every local URL was skipped or already listed; one batch covers all the
// additions.
bool CWhatToIndexList::AddDroppedFiles(const QMimeData& data) {
    if (!HasLocalFile(&data)) return false;
    const QList<QUrl> urls = data.urls();
    BeginUpdate();
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) continue;
        WhatToIndexEntry entry;
        entry.name = DroppedPath(url);
        if (entry.name.IsEmpty()) continue;
        // Folders get their subfolders; anything else is added with subfolders off.
        entry.includeSubfolders = FolderExists(entry.name) ? 1 : 0;
        AddEntry(entry, true);
    }
    EndUpdate();
    return true;
}

// A chosen action's triggered signal runs OnCommand before exec returns.
void CWhatToIndexList::ShowContextMenu(QMenu& menu, const QPoint& globalPosition) {
    menu.exec(globalPosition);
}

void CWhatToIndexList::mousePressEvent(QMouseEvent* event) {
    // The right button leaves the selection alone (Remove acts on the
    // selection, not on the line under the pointer); it only moves the caret.
    if (event->button() != Qt::RightButton) {
        QListWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    // The press is taken even when no menu opens, so a right click never changes the selection.
    if (updateDepth_ != 0 || contextMenuDisabled_ != 0) return;
    setFocus(Qt::MouseFocusReason);
    QModelIndex under = indexAt(event->position().toPoint());
    // SetCaret moves only the current line; the selection Remove acts on stays as it was.
    if (under.isValid()) SetCaret(under.row());
    OpenContextMenu(event->globalPosition().toPoint());
}

void CWhatToIndexList::contextMenuEvent(QContextMenuEvent* event) {
    // The right button has shown the menu already on its press; taking the
    // event keeps the dialog from showing a menu of its own as well.
    event->accept();
    if (event->reason() != QContextMenuEvent::Keyboard) return;
    if (updateDepth_ != 0 || contextMenuDisabled_ != 0) return;
    QListWidgetItem* caret = currentItem();
    // Below the caret line's bottom-left corner, or the viewport's top-left when there is no
    // current item.
    QPoint local = caret ? visualItemRect(caret).bottomLeft() : QPoint(0, 0);
    OpenContextMenu(viewport()->mapToGlobal(local));
}

void CWhatToIndexList::dragEnterEvent(QDragEnterEvent* event) {
    if (acceptDrops() && HasLocalFile(event->mimeData())) {
        // Copy, not move, so the dragging program keeps its files.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void CWhatToIndexList::dragMoveEvent(QDragMoveEvent* event) {
    if (acceptDrops() && HasLocalFile(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void CWhatToIndexList::dropEvent(QDropEvent* event) {
    // The check for null comes first because AddDroppedFiles takes the data by reference.
    if (acceptDrops() && event->mimeData() != nullptr && AddDroppedFiles(*event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

// Assumes the lines are already sorted.
void CWhatToIndexList::InsertEntry(const WhatToIndexEntry& entry) {
    WhatToIndexEntry inserted = entry;
    QString line = ToQString(inserted.DisplayForm());
    // After every line that sorts before or equal to it, ignoring case.
    int32_t low = 0;
    int32_t high = count();
    while (low < high) {
        int32_t middle = low + (high - low) / 2;
        // Equal lines send the search right, so the new line goes after them: with lines "a", "B",
        // "c", inserting "b" passes "B" and lands at 2.
        if (CompareNoCase(Units(item(middle)->text()), Units(line)) <= 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    int32_t position = low;
    insertItem(position, line);
    // Appends a default entry, then shifts the tail up one place to open the slot at position.
    entries_.Add();
    for (int32_t k = entries_.Count() - 1; k > position; --k)
        entries_[k] = std::move(entries_[k - 1]);
    entries_[position] = std::move(inserted);
    rememberedPosition_ = position;
}

void CWhatToIndexList::DeleteAt(int32_t position) {
    // Bounds are checked against the lines; entries_ is assumed to be the same length.
    if (position < 0 || position >= count()) return;
    delete takeItem(position);
    entries_.RemoveAt(position);
    rememberedPosition_ = std::max(position, static_cast<int32_t>(count()) - 1);
}

void CWhatToIndexList::SetCaret(int32_t line) {
    if (line < 0 || line >= count()) return;
    // NoUpdate moves the current line without touching the selection.
    setCurrentRow(line, QItemSelectionModel::NoUpdate);
    scrollToItem(item(line));
}

void CWhatToIndexList::OpenContextMenu(const QPoint& globalPosition) {
    // Built fresh so it matches the caret line at this moment; destroyed when the call returns.
    std::unique_ptr<QMenu> menu = BuildContextMenu();
    ShowContextMenu(*menu, globalPosition);
}

// Acts on the caret line, not the selection. The entry is deleted and reinserted because its
// display form, and with it its sorted place, may change.
void CWhatToIndexList::SetIncludeSubfolders(int32_t include) {
    int32_t line = CaretIndex();
    if (line < 0 || line >= entries_.Count()) return;
    WhatToIndexEntry entry = entries_[line];
    entry.includeSubfolders = include;
    BeginUpdate();
    DeleteAt(line);
    InsertEntry(entry);
    EndUpdate();
}

void CWhatToIndexList::MakeUnc() {
    int32_t line = CaretIndex();
    if (line < 0 || line >= entries_.Count() || !uncConverter_) return;
    WhatToIndexEntry entry = entries_[line];
    DWString unc = uncConverter_(DWString(entry.name));
    // An empty result from the converter leaves the entry untouched.
    if (unc.IsEmpty()) return;
    entry.name = unc.ToUtf8();
    BeginUpdate();
    // No duplicate check: a UNC name already in the list is added a second time.
    DeleteAt(line);
    InsertEntry(entry);
    EndUpdate();
}

void CWhatToIndexList::RemoveSelection() {
    std::vector<int32_t> lines;
    for (const QModelIndex& index : selectionModel()->selectedIndexes()) {
        lines.push_back(index.row());
    }
    if (lines.empty()) return;
    // Sorted, deduplicated and deleted from the bottom up, so each deletion leaves the lower row
    // numbers valid: rows {1, 3} delete 3, then 1.
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    BeginUpdate();
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) DeleteAt(*it);
    EndUpdate();
}

void CWhatToIndexList::ClearList() {
    BeginUpdate();
    clear();
    entries_.Clear();
    EndUpdate();
}

void CWhatToIndexList::AddFolder() {
    CDirectoryBrowser browser(window(), DWString(u""), DWString(u""), profile_, services_);
    browser.Browse();
    // A cancelled browser leaves SelectedFolder empty.
    if (browser.SelectedFolder.IsEmpty()) return;
    WhatToIndexEntry entry;
    entry.name = browser.SelectedFolder.ToUtf8();
    entry.includeSubfolders = 1;
    AddEntry(entry, true);
}

void CWhatToIndexList::AddFiles() {
    CMultiSelectFileDialog dialog(window(), services_);
    if (dialog.DoModal() != CMultiSelectFileDialog::kOk) return;
    BeginUpdate();
    // GetCount counts the dialog's buffer once and reuses it; includeSubfolders keeps the entry's
    // default.
    for (int32_t i = 0; i < dialog.GetCount(); ++i) {
        WhatToIndexEntry entry;
        entry.name = dialog.GetPath(i).ToUtf8();
        AddEntry(entry, true);
    }
    EndUpdate();
}
