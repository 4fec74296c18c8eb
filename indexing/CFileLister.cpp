#include "indexing/CFileLister.h"

#include <cstring>

#include "foundation/DDebugLog.h"
#include "platform/FileSystem.h"
#include "platform/FolderReader.h"
#include "platform/NetworkShares.h"
#include "platform/SystemInfo.h"

namespace {

bool HoldsLineBreak(const std::string& path) {
    return std::memchr(path.data(), '\n', path.size()) != nullptr ||
           std::memchr(path.data(), '\r', path.size()) != nullptr;
}

// Nothing is added to an empty text or one that already ends in a separator.
// A network path (\\server\share\...) goes on with its own "\", so the
// files below it keep the network form; otherwise the platform's separator
// joins folder and name.
void AddTrailingSeparatorUtf8(std::string& path) {
    if (path.empty()) return;
    char last = path.back();
    if (last == '/' || last == '\\') return;
    path.push_back(NetworkShares::IsNetworkPath(path.c_str()) ? '\\' : FileSystem::kSeparator);
}

}  // namespace

CFileLister::CFileLister() : widePath_(static_cast<int32_t>(1024)) {}

void CFileLister::OnFile(const DWString&, uint64_t, int64_t) {}

void CFileLister::OnStartingFolder(const DWString&) {}

void CFileLister::OnUnlistableFile(const std::string& utf8Path) {
    Log("Left out (its name holds a line break): ", utf8Path.c_str());
}

void CFileLister::Reset() {
    filter_.Clear();
    Folders_.Clear();
    Cancel = 0;
    Done = 0;
}

void CFileLister::AddIncludeFilters(const char16_t* text) {
    DString utf8(text ? text : u"");
    filter_.SetIncludeFilters(utf8.c_str());
}

void CFileLister::AddExcludeFilters(const char16_t* text) {
    DString utf8(text ? text : u"");
    filter_.SetExcludeFilters(utf8.c_str());
}

void CFileLister::AddFolder(const char16_t* entry) {
    Folders_.Add(entry ? entry : u"");
}

void CFileLister::Run() {
    Cancel = 0;
    Done = 0;
    OnStart();
    SystemInfo::DebugOutput("Run()\r\n");
    for (int32_t i = 0; i < Folders_.Count() && Cancel == 0; ++i) {
        DWString entry(Folders_.Get(i));
        SystemInfo::DebugOutput("in loop\r\n");
        SystemInfo::DebugOutput(DString(entry.c_str()).c_str());
        SystemInfo::DebugOutput("  <- csFolder\r\n");
        bool recurse = false;
        std::u16string_view text = entry.view();
        size_t marker = text.find(u"<+>");
        if (marker != std::u16string_view::npos && marker > 0) {
            recurse = true;
            entry.Truncate(-3);
        }
        ListFolder(entry, recurse);
    }
    OnEnd();
    SystemInfo::DebugOutput("Run() done\r\n");
    Done = 1;
}

void CFileLister::ListFolder(const DWString& path, bool recurse) {
    std::string utf8 = DString(path.c_str(), static_cast<int32_t>(path.Length())).str();
    ListFolderUtf8(utf8, recurse, false);
}

void CFileLister::ReportFile(const std::string& path, uint64_t size, int64_t modified) {
    widePath_.AssignFromUtf8(path.data(), static_cast<int32_t>(path.size()));
    currentUtf8_ = &path;
    OnFile(widePath_, size, modified);
    currentUtf8_ = nullptr;
}

// The path travels as UTF-8 (the bytes the file system holds) and grows and
// shrinks in place as the walk descends, so a deep walk allocates little.
void CFileLister::ListFolderUtf8(std::string& path, bool recurse, bool knownFolder) {
    SystemInfo::DebugOutput("ListFolder\r\n");
    widePath_.AssignFromUtf8(path.data(), static_cast<int32_t>(path.size()));
    OnStartingFolder(widePath_);

    FileSystem::Status status;
    // A subfolder met in the walk is known to be one; only an entry as the
    // user gave it may name a file.
    if (!knownFolder && !path.empty() && FileSystem::Stat(path.c_str(), status) == 0 &&
        status.type == FileSystem::EntryType::File && status.size != 0) {
        // A file named directly is taken as it is, without the filters.
        if (HoldsLineBreak(path)) {
            OnUnlistableFile(path);
            return;
        }
        ReportFile(path, static_cast<uint64_t>(status.size), status.modified);
        return;
    }

    FolderReader reader;
    if (path.empty() || reader.Open(path.c_str()) != 0) return;
    const size_t base = path.size();
    AddTrailingSeparatorUtf8(path);
    const size_t nameStart = path.size();
    FolderEntry entry;
    while (Cancel == 0 && reader.Next(entry)) {
        if (entry.name == "." || entry.name == "..") continue;
        path.resize(nameStart);
        path += entry.name;
        switch (entry.type) {
            case FileSystem::EntryType::Folder:
                if (recurse) ListFolderUtf8(path, true, true);
                break;
            case FileSystem::EntryType::File:
                if (!filter_.Accept(path.c_str())) break;
                if (HoldsLineBreak(path)) {
                    OnUnlistableFile(path);
                    break;
                }
                ReportFile(path, static_cast<uint64_t>(entry.size), entry.modified);
                break;
            default:
                // Links to folders are not descended (no cycles); sockets,
                // pipes and devices are never files to index.
                break;
        }
    }
    path.resize(base);
}
