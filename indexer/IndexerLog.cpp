#include "indexer/IndexerLog.h"

IndexerLog::~IndexerLog() {
    if (file_ != FileSystem::kInvalidHandle) FileSystem::Close(file_);
}

bool IndexerLog::Open(const std::string& path) {
    if (file_ != FileSystem::kInvalidHandle) FileSystem::Close(file_);
    FileSystem::OpenOptions options;
    options.write = true;
    options.append = true;
    options.creation = FileSystem::Creation::OpenAlways;
    file_ = FileSystem::Open(path.c_str(), options);
    return file_ != FileSystem::kInvalidHandle;
}

void IndexerLog::Line(const std::string& text) {
    if (file_ == FileSystem::kInvalidHandle) return;
    // One write per line, straight to the file: the log is what remains when
    // the run is cut short, and a line is never split by another run's.
    std::string line;
    line.reserve(text.size() + 2);
    line.append(text).append("\r\n");
    (void)FileSystem::Write(file_, line.data(), static_cast<int64_t>(line.size()));
}
