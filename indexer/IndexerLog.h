// IndexerLog: the log the job asks for with /log: what was indexed, what was
// skipped or excluded and why, and the totals. Several runs share one log
// file (one per index of a job), so lines are appended, each run opening
// with a line naming its index. Lines end in CR LF. Without a log file every
// call does nothing. Owned by main; one thread.
#pragma once

#include <string>

#include "platform/FileSystem.h"

class IndexerLog {
  public:
    IndexerLog() = default;
    ~IndexerLog();
    IndexerLog(const IndexerLog&) = delete;
    IndexerLog& operator=(const IndexerLog&) = delete;

    // false when the file cannot be opened for appending.
    bool Open(const std::string& path);
    bool IsOpen() const { return file_ != FileSystem::kInvalidHandle; }
    void Line(const std::string& text);

  private:
    FileSystem::Handle file_ = FileSystem::kInvalidHandle;
};
