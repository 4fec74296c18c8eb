#include "indexer/IndexerLog.h"

IndexerLog::~IndexerLog() {
    if (file_ != nullptr) std::fclose(file_);
}

bool IndexerLog::Open(const std::string& path) {
    if (file_ != nullptr) std::fclose(file_);
    file_ = std::fopen(path.c_str(), "ab");
    return file_ != nullptr;
}

void IndexerLog::Line(const std::string& text) {
    if (file_ == nullptr) return;
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fwrite("\r\n", 1, 2, file_);
    // Flushed per line: the log is what remains when the run is cut short.
    std::fflush(file_);
}
