// ProgressTitle: the indexer's window title, "wdIndexerW - <index name>
// (<percent>%)", where the percentage is the share of the task's bytes done.
// The title is shown through the function given (the window channel in the
// program) and only when the percentage changes. Owned by the run; one
// thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class ProgressTitle {
  public:
    using Show = std::function<void(const std::string&)>;

    ProgressTitle(std::string indexName, Show show);

    // Shows the title for done of total bytes (100 % when total is 0 and
    // finished is set, 0 % otherwise).
    void Update(uint64_t done, uint64_t total, bool finished = false);
    int Percent() const { return percent_; }

    // The title for a percentage, cut to the 259 characters a window title
    // holds by shortening the index name, never the percentage.
    static std::string Format(const std::string& indexName, int percent);

  private:
    std::string indexName_;
    Show show_;
    int percent_ = -1;
};
