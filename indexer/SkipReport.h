// SkipReport: the plain report of the files an index could not take, kept in
// the index folder as IndexSchema::kSkipReportName: one line per file, its
// path, a tab and the reason, CR LF. Lines stream into a file beside the
// report that has no name yet where the file system allows it (else a
// temporary name), and Finish gives it the
// report's name in one step, so the report is never half-written and a run
// that is killed leaves no partial report behind. When the index is added to rather than created,
// the lines of the previous report come first. Owned by the run; one thread.
#pragma once

#include <cstdint>
#include <string>

class SkipReport {
  public:
    SkipReport() = default;
    ~SkipReport();
    SkipReport(const SkipReport&) = delete;
    SkipReport& operator=(const SkipReport&) = delete;

    // Starts the report for an index folder, removing temporary reports a
    // killed run left there; false when it cannot be written.
    bool Open(const std::string& indexFolder, bool keepPrevious);
    void Add(const std::string& path, const std::string& reason);
    // Puts the report in place; false when it could not be written whole.
    bool Finish();
    std::size_t Count() const { return count_; }

  private:
    int file_ = -1;         // FileSystem handle; -1 when none is open
    bool unnamed_ = false;  // file_ has no name until Finish
    int64_t offset_ = 0;
    std::string path_;
    std::string temporary_;
    std::size_t count_ = 0;
    bool failed_ = false;
};
