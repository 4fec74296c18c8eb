#include "indexer/SkipReport.h"

#include <cstdio>

#include "indexer/IndexSchema.h"
#include "platform/FileSystem.h"

SkipReport::~SkipReport() {
    if (file_ != nullptr) {
        std::fclose(file_);
        std::remove(temporary_.c_str());
    }
}

bool SkipReport::Open(const std::string& indexFolder, bool keepPrevious) {
    path_ = indexFolder;
    if (!path_.empty() && path_.back() != '/') path_.push_back('/');
    path_ += IndexSchema::kSkipReportName;
    temporary_ = path_ + ".tmp";
    file_ = std::fopen(temporary_.c_str(), "wb");
    if (file_ == nullptr) return false;
    if (keepPrevious) {
        if (std::FILE* previous = std::fopen(path_.c_str(), "rb")) {
            char buffer[65536];
            std::size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, previous)) > 0)
                if (std::fwrite(buffer, 1, n, file_) != n) failed_ = true;
            std::fclose(previous);
        }
    }
    return !failed_;
}

void SkipReport::Add(const std::string& path, const std::string& reason) {
    ++count_;
    if (file_ == nullptr) return;
    std::string line = path + "\t" + reason + "\r\n";
    if (std::fwrite(line.data(), 1, line.size(), file_) != line.size()) failed_ = true;
}

bool SkipReport::Finish() {
    if (file_ == nullptr) return false;
    bool ok = std::fflush(file_) == 0 && !failed_;
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (ok) ok = FileSystem::Rename(temporary_.c_str(), path_.c_str()) == 0;
    if (!ok) std::remove(temporary_.c_str());
    return ok;
}
