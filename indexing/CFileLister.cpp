#include "indexing/CFileLister.h"

#include <cstring>

#include "foundation/DDebugLog.h"
#include "platform/FileSystem.h"
#include "platform/FolderReader.h"
#include "platform/NetworkShares.h"
#include "platform/SystemError.h"
#include "platform/SystemInfo.h"

namespace {

bool HoldsLineBreak(const std::string& path) {
    return std::memchr(path.data(), '\n', path.size()) != nullptr ||
           std::memchr(path.data(), '\r', path.size()) != nullptr;
}

bool TooLong(const std::string& path) {
    return path.size() > FileSystem::kMaxPathBytes;
}

// what, followed by the cause the platform gave with its error code.
std::string WithCause(const char* what, int code) {
    SystemError cause =
        code != 0 ? SystemError::FromCode(code) : SystemError::Of(SystemError::Cause::InputOutput);
    return std::string(what) + ": " + cause.Text();
}

// The reasons written beside a path that is left out.
const char* const kLineBreak = "name holds a line break, which a file list cannot hold";
const std::string kTooLong =
    "path longer than " + std::to_string(FileSystem::kMaxPathBytes) + " bytes, cannot be opened";
const std::string kFolderTooLong = "folder's path longer than " +
                                   std::to_string(FileSystem::kMaxPathBytes) +
                                   " bytes, its contents cannot be listed";
const char* const kNotAFile = "not a regular file (a pipe, socket or device)";
const char* const kEmptyEntry = "empty file, nothing to index";
const char* const kFolderLink = "link to a folder, not followed";
const char* const kLinkOutside = "link to a file outside the folders to index, not followed";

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

void CFileLister::OnLeftOut(const std::string& utf8Path, const std::string& reason) {
    Log(("Left out (" + reason + "): ").c_str(), utf8Path.c_str());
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
    FindEntryRoots();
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
    // An entry as the user wrote it: the names the walk joins onto it must
    // not mix separators with it.
    std::string utf8 =
        FileSystem::WrittenForm(DString(path.c_str(), static_cast<int32_t>(path.Length())).view());
    ListFolderUtf8(utf8, recurse, false);
}

void CFileLister::FindEntryRoots() {
    entryRoots_.clear();
    for (int32_t i = 0; i < Folders_.Count(); ++i) {
        std::string path = DString(Folders_.Get(i)).str();
        size_t marker = path.find("<+>");
        if (marker != std::string::npos && marker > 0) path.resize(path.size() - 3);
        std::string real;
        FileSystem::Status status;
        if (path.empty() || FileSystem::RealPath(path.c_str(), real) != 0 ||
            FileSystem::Stat(real.c_str(), status) != 0) {
            continue;
        }
        if (status.type == FileSystem::EntryType::Folder && real.back() != FileSystem::kSeparator)
            real.push_back(FileSystem::kSeparator);
        entryRoots_.push_back(real);
    }
}

// A link may lead anywhere; the file it leads to is indexed only when it is
// one the user asked for anyway, so a link never brings in a file from
// outside (another user's file that only the indexing account may read, say).
bool CFileLister::LeadsIntoEntries(const std::string& path) const {
    std::string real;
    if (FileSystem::RealPath(path.c_str(), real) != 0) return false;
    for (const std::string& root : entryRoots_) {
        if (root.empty()) continue;
        if (root.back() == FileSystem::kSeparator ? real.compare(0, root.size(), root) == 0
                                                  : real == root) {
            return true;
        }
    }
    return false;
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

    if (TooLong(path)) {
        OnLeftOut(path, knownFolder ? kFolderTooLong : kTooLong);
        return;
    }
    FileSystem::Status status;
    // A subfolder met in the walk is known to be one; only an entry as the
    // user gave it may name a file.
    const bool named = !knownFolder && !path.empty() && FileSystem::Stat(path.c_str(), status) == 0;
    if (named && status.type == FileSystem::EntryType::File) {
        // A file named directly is taken as it is, without the filters.
        if (status.size == 0) {
            OnLeftOut(path, kEmptyEntry);
        } else if (HoldsLineBreak(path)) {
            OnLeftOut(path, kLineBreak);
        } else {
            ReportFile(path, static_cast<uint64_t>(status.size), status.modified);
        }
        return;
    }

    FolderReader reader;
    if (path.empty()) return;
    if (reader.Open(path.c_str()) != 0) {
        if (named && status.type == FileSystem::EntryType::Other) {
            OnLeftOut(path, kNotAFile);
        } else {
            OnLeftOut(path,
                      WithCause(named || knownFolder ? "folder cannot be read" : "cannot be opened",
                                reader.LastError()));
        }
        return;
    }
    const size_t base = path.size();
    AddTrailingSeparatorUtf8(path);
    const size_t nameStart = path.size();
    FolderEntry entry;
    while (Cancel == 0 && reader.Next(entry)) {
        if (entry.name == "." || entry.name == "..") continue;
        path.resize(nameStart);
        path += entry.name;
        if (entry.error != 0) {
            // Without its status the entry may be a folder or a file; a link
            // that leads nowhere is a name the filters judge like a file's.
            if (entry.link && !filter_.Accept(path.c_str())) continue;
            OnLeftOut(path, WithCause(entry.link ? "link leads nowhere" : "status cannot be read",
                                      entry.error));
            continue;
        }
        switch (entry.type) {
            case FileSystem::EntryType::Folder:
                if (recurse) ListFolderUtf8(path, true, true);
                break;
            case FileSystem::EntryType::SymlinkToFolder:
                // Not descended (no cycles, nothing from outside); a walk
                // without subfolders would not enter it anyway.
                if (recurse) OnLeftOut(path, kFolderLink);
                break;
            case FileSystem::EntryType::File:
                if (!filter_.Accept(path.c_str())) break;
                if (HoldsLineBreak(path)) {
                    OnLeftOut(path, kLineBreak);
                } else if (TooLong(path)) {
                    OnLeftOut(path, kTooLong);
                } else if (entry.link && !LeadsIntoEntries(path)) {
                    OnLeftOut(path, kLinkOutside);
                } else {
                    ReportFile(path, static_cast<uint64_t>(entry.size), entry.modified);
                }
                break;
            default:
                // Sockets, pipes and devices are never files to index:
                // opening a pipe would hang the indexer.
                if (filter_.Accept(path.c_str())) OnLeftOut(path, kNotAFile);
                break;
        }
    }
    path.resize(base);
    if (Cancel == 0 && reader.LastError() != 0) {
        OnLeftOut(path, WithCause("folder could not be read to its end", reader.LastError()));
    }
}
