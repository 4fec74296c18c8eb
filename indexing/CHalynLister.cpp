#include "indexing/CHalynLister.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/DDebugLog.h"

namespace {
// Lines are written in pieces of about this size: one write per line would
// cost as much as the walk itself.
constexpr int32_t kListBufferBytes = 256 * 1024;
}  // namespace

CHalynLister::CHalynLister()
    : ListNameTemplate(static_cast<int32_t>(1024)),
      pending_(static_cast<int32_t>(kListBufferBytes + 8192)),
      line_(static_cast<int32_t>(1024)),
      openListName_(static_cast<int32_t>(1024)) {}

CHalynLister::~CHalynLister() {
    CloseList();
}

DWString CHalynLister::ListName(const DWString& nameTemplate, int32_t n) {
    DWString name(static_cast<int32_t>(nameTemplate.Length() + 16));
    std::u16string_view text = nameTemplate.view();
    size_t at = text.find(u"%3.3d");
    if (at == std::u16string_view::npos) {
        name.Assign(nameTemplate.c_str());
        return name;
    }
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", static_cast<int>(n));
    name.Append(text.data(), static_cast<int32_t>(at));
    for (const char* d = digits; *d; ++d) name.Append(static_cast<char16_t>(*d));
    name.Append(text.data() + at + 5, static_cast<int32_t>(text.size() - at - 5));
    return name;
}

void CHalynLister::OnFile(const DWString& path, uint64_t size, int64_t modified) {
    CFileListerInThread::OnFile(path, size, modified);
    if (BytesInList > 0 &&
        BytesInList + static_cast<int64_t>(size) > static_cast<int64_t>(BytesPerIndex)) {
        StartNewList();
    }
    if (const std::string* utf8 = CurrentUtf8Path()) {
        pending_.Append(*utf8);
    } else {
        line_.AssignFromWideUtf8(path.c_str(), static_cast<int32_t>(path.Length()));
        pending_.Append(line_);
    }
    pending_.Append("\r\n", 2);
    if (pending_.Length() >= kListBufferBytes) FlushList();
    BytesInList += static_cast<int64_t>(size);
}

void CHalynLister::StartNewList() {
    DWString name = ListName(ListNameTemplate, ListCount);
    ListCount += 1;
    CloseList();
    DString utf8Name(name.c_str(), static_cast<int32_t>(name.Length()));
    openListName_.Assign(utf8Name);
    if (ListFile.Open(utf8Name, DFile::kModeFileList) != 0) {
        RecordListError(utf8Name, ListFile.GetLastError());
    }
    ListNames.Add(name);
    BytesInList = 0;
}

void CHalynLister::OnEnd() {
    CloseList();
}

void CHalynLister::Reset() {
    BytesPerIndex = 0;
    ListNameTemplate.Clear();
    ListCount = 0;
    CloseList();
    pending_.Clear();
    BytesInList = 0;
    ListNames.Clear();
    ListError.Clear();
    CFileListerInThread::Reset();
}

void CHalynLister::OnUnlistableFile(const std::string& utf8Path) {
    Log("File left out of the lists, its name holds a line break: ", utf8Path.c_str());
}

void CHalynLister::FlushList() {
    if (pending_.Length() == 0) return;
    if (ListFile.IsOpen()) {
        int64_t wrote = ListFile.Write(pending_.c_str(), pending_.Length());
        if (wrote != pending_.Length()) {
            int error = ListFile.GetLastError();
            RecordListError(openListName_, error != 0 ? error : ENOSPC);
        }
    }
    pending_.Clear();
}

void CHalynLister::CloseList() {
    FlushList();
    if (ListFile.IsOpen()) ListFile.Close();
}

void CHalynLister::RecordListError(const DString& listName, int error) {
    if (!ListError.IsEmpty()) return;
    ListError.Assign("ERROR: Could not write the file list ");
    ListError.Append(listName);
    ListError.Append(": ");
    ListError.Append(std::strerror(error != 0 ? error : EIO));
    Log(ListError.c_str());
    Cancel = 1;
}
