// SkipReport: the plain report of the files an index could not take, kept in
// the index folder as IndexSchema::kSkipReportName: one line per file, its
// path, a tab and the reason, CR LF. Lines stream into a temporary file
// beside the report, and Finish renames it over the report, so the report is
// never half-written. When the index is added to rather than created, the
// lines of the previous report come first. Owned by the run; one thread.
#pragma once

#include <cstdio>
#include <string>

class SkipReport {
  public:
    SkipReport() = default;
    ~SkipReport();
    SkipReport(const SkipReport&) = delete;
    SkipReport& operator=(const SkipReport&) = delete;

    // Starts the report for an index folder; false when it cannot be written.
    bool Open(const std::string& indexFolder, bool keepPrevious);
    void Add(const std::string& path, const std::string& reason);
    // Puts the report in place; false when it could not be written whole.
    bool Finish();
    std::size_t Count() const { return count_; }

  private:
    std::FILE* file_ = nullptr;
    std::string path_;
    std::string temporary_;
    std::size_t count_ = 0;
    bool failed_ = false;
};
