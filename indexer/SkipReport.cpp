#include "indexer/SkipReport.h"

#include "indexer/IndexSchema.h"
#include "platform/FileSystem.h"
#include "platform/FolderReader.h"

SkipReport::~SkipReport() {
    if (file_ != FileSystem::kInvalidHandle) {
        FileSystem::Close(file_);
        if (!unnamed_) FileSystem::Remove(temporary_.c_str());
    }
}

bool SkipReport::Open(const std::string& indexFolder, bool keepPrevious) {
    const std::string folder = indexFolder.empty() ? std::string(".") : indexFolder;
    path_ = indexFolder;
    if (!path_.empty() && path_.back() != FileSystem::kSeparator)
        path_.push_back(FileSystem::kSeparator);
    path_ += IndexSchema::kSkipReportName;
    temporary_ = path_ + ".tmp";
    // Temporary reports left by a run that was killed: the named one of a
    // file system without unnamed files, or the name an unnamed report had
    // for an instant before it replaced the report.
    const std::string stale = std::string(IndexSchema::kSkipReportName) + ".tmp";
    FolderReader reader;
    if (reader.Open(folder.c_str()) == 0) {
        FolderEntry entry;
        while (reader.Next(entry)) {
            if (entry.name.compare(0, stale.size(), stale) != 0) continue;
            std::string leftover = folder;
            if (leftover.back() != FileSystem::kSeparator)
                leftover.push_back(FileSystem::kSeparator);
            leftover += entry.name;
            FileSystem::Remove(leftover.c_str());
        }
    }
    file_ = FileSystem::OpenUnnamed(folder.c_str());
    unnamed_ = file_ != FileSystem::kInvalidHandle;
    if (!unnamed_) {
        FileSystem::OpenOptions options;
        options.read = options.write = true;
        options.creation = FileSystem::Creation::CreateAlways;
        file_ = FileSystem::Open(temporary_.c_str(), options);
    }
    if (file_ == FileSystem::kInvalidHandle) return false;
    if (keepPrevious) {
        FileSystem::OpenOptions options;
        options.read = true;
        FileSystem::Handle previous = FileSystem::Open(path_.c_str(), options);
        if (previous != FileSystem::kInvalidHandle) {
            char buffer[65536];
            int64_t n;
            while ((n = FileSystem::ReadAt(previous, buffer, sizeof buffer, offset_)) > 0) {
                if (FileSystem::WriteAt(file_, buffer, n, offset_) != n) {
                    failed_ = true;
                    break;
                }
                offset_ += n;
            }
            if (n < 0) failed_ = true;
            FileSystem::Close(previous);
        }
    }
    return !failed_;
}

void SkipReport::Add(const std::string& path, const std::string& reason) {
    ++count_;
    if (file_ == FileSystem::kInvalidHandle || failed_) return;
    std::string line;
    line.reserve(path.size() + reason.size() + 3);
    line.append(path).append("\t").append(reason).append("\r\n");
    auto size = static_cast<int64_t>(line.size());
    if (FileSystem::WriteAt(file_, line.data(), size, offset_) != size) failed_ = true;
    offset_ += size;
}

bool SkipReport::Finish() {
    if (file_ == FileSystem::kInvalidHandle) return false;
    bool ok = !failed_ && FileSystem::Sync(file_) == 0;
    if (ok && unnamed_) ok = FileSystem::NameUnnamed(file_, path_.c_str()) == 0;
    ok = FileSystem::Close(file_) == 0 && ok;
    file_ = FileSystem::kInvalidHandle;
    if (!unnamed_) {
        if (ok) ok = FileSystem::Rename(temporary_.c_str(), path_.c_str()) == 0;
        if (!ok) FileSystem::Remove(temporary_.c_str());
    }
    return ok;
}
