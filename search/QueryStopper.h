// QueryStopper: leaves out of a query the words that the indexer left out of
// the index (its noise words, numbers when numbers were not indexed, words
// longer than its maximum word length, when it dropped them rather than cut
// them), so that a query naming one still finds the documents around it. LibrarySearch fills it
// from the metadata of each index it opens and owns it; one thread at a time.
#pragma once

#include <xapian.h>

#include <cstddef>
#include <set>
#include <string>

class QueryStopper : public Xapian::Stopper {
  public:
    // Adds the noise words, one a line (as an index's metadata holds them).
    void AddWords(const std::string& lines);
    void StopNumbers() { stopNumbers_ = true; }
    // Words longer than length bytes are left out; the shortest limit given wins.
    void LimitLength(std::size_t length);
    bool IsActive() const { return !words_.empty() || stopNumbers_ || maxLength_ > 0; }

    // term arrives lower-cased from the query parser.
    bool operator()(const std::string& term) const override;
    std::string get_description() const override { return "QueryStopper"; }

  private:
    std::set<std::string> words_;
    bool stopNumbers_ = false;
    std::size_t maxLength_ = 0;  // 0: no limit
};
