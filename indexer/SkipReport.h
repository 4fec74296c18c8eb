// SkipReport: the plain report of the files an index could not take, kept in
// the index folder as IndexSchema::kSkipReportName: one line per file, its
// path, a tab and the reason, CR LF. Lines stream into the report's
// replacement (ReplacementFile), and Finish puts it in place in one step, so
// the report is never half-written and a run that is killed leaves no
// partial report behind. When the index is added to rather than created,
// the lines of the previous report come first. Owned by the run; one thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ReplacementFile.h"

class SkipReport {
  public:
    SkipReport() = default;
    SkipReport(const SkipReport&) = delete;
    SkipReport& operator=(const SkipReport&) = delete;

    // Starts the report for an index folder, removing temporary reports a
    // killed run left there; false when it cannot be written.
    bool Open(const std::string& indexFolder, bool keepPrevious);
    void Add(const std::string& path, const std::string& reason);
    // Puts the report in place; false when it could not be written whole.
    bool Finish();
    std::size_t Count() const { return count_; }
    // Why Open or Finish failed: the first failure of the report's file.
    const SystemError& Error() const { return error_; }

  private:
    ReplacementFile file_;
    SystemError error_;
    std::size_t count_ = 0;
};
