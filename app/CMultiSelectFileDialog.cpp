#include "app/CMultiSelectFileDialog.h"

#include <algorithm>

#include "app/DialogServices.h"
#include "app/QtText.h"
#include "platform/FileSystem.h"

namespace {

constexpr char16_t kSeparator = static_cast<char16_t>(FileSystem::kSeparator);

// The folder above a path: everything before its last separator, "/" for
// a name directly in the root, and "" when there is no folder above.
QString Parent(const QString& path) {
    qsizetype last = path.lastIndexOf(QChar(kSeparator));
    if (last < 0) return QString();
    if (last == 0) return path.size() > 1 ? QString(QChar(kSeparator)) : QString();
    return path.left(last);
}

bool IsInside(const QString& folder, const QString& ancestor) {
    if (folder == ancestor) return true;
    if (!folder.startsWith(ancestor)) return false;
    return ancestor.endsWith(QChar(kSeparator)) || folder[ancestor.size()] == kSeparator;
}

// The deepest folder that holds every file.
QString CommonFolder(const QStringList& files) {
    QString common = Parent(files.front());
    for (const QString& file : files) {
        QString folder = Parent(file);
        while (!common.isEmpty() && !IsInside(folder, common)) common = Parent(common);
    }
    return common;
}

}  // namespace

CMultiSelectFileDialog::CMultiSelectFileDialog(QWidget* owner, DialogServices& services)
    : owner_(owner), services_(services), buffer_(kBufferSize, u'\0') {}

int CMultiSelectFileDialog::DoModal() {
    QStringList files;
    if (!services_.ChooseFiles(owner_, files)) return kCancel;
    return FillBuffer(files) ? kOk : kCancel;
}

bool CMultiSelectFileDialog::FillBuffer(const QStringList& files) {
    std::fill(buffer_.begin(), buffer_.end(), u'\0');
    files_.clear();
    count_ = -1;
    if (files.isEmpty()) return false;

    QStringList strings;
    if (files.size() == 1) {
        strings.append(files.front());
    } else {
        // The chooser may return files from more than one folder; their
        // common folder then leads, and each name keeps the folders below
        // it, so that folder and name still join to the full path.
        QString folder = CommonFolder(files);
        strings.append(folder);
        qsizetype skip = folder.size();
        if (!folder.isEmpty() && !folder.endsWith(QChar(kSeparator))) ++skip;
        for (const QString& file : files) strings.append(file.mid(skip));
    }
    qsizetype needed = 1;  // the empty string at the end
    for (const QString& s : strings) {
        // An empty string inside would end the buffer early.
        if (s.isEmpty()) return false;
        needed += s.size() + 1;
    }
    if (needed > kBufferSize) return false;
    char16_t* out = buffer_.data();
    for (const QString& s : strings) {
        std::copy_n(reinterpret_cast<const char16_t*>(s.utf16()), s.size(), out);
        out += s.size() + 1;
    }
    return true;
}

int32_t CMultiSelectFileDialog::GetCount() {
    if (count_ != -1) return count_;
    files_.clear();
    const char16_t* p = buffer_.data();
    const char16_t* end = p + buffer_.size();
    while (p < end && *p != u'\0') {
        files_.push_back(p);
        while (p < end && *p != u'\0') ++p;
        ++p;
    }
    count_ = static_cast<int32_t>(files_.size());
    if (count_ > 1) --count_;
    return count_;
}

DWString CMultiSelectFileDialog::GetPath(int32_t i) {
    int32_t count = GetCount();
    if (count == 1 && i == 0) return DWString(files_[0]);
    if (i < 0 || i >= count) return DWString(u"");
    DWString path(files_[0]);
    if (path.Length() == 0 || path[path.Length() - 1] != kSeparator) path.Append(kSeparator);
    path.Append(files_[static_cast<size_t>(i) + 1]);
    return path;
}
