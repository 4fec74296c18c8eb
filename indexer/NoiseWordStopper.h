// NoiseWordStopper: the Xapian stopper that keeps the engine's noise words,
// and when numbers are not to be indexed, every number, out of the index.
// Built once per run from the options and owned by the IndexWriter, whose
// TermGenerator holds a pointer to it; read-only afterwards.
#pragma once

#include <xapian.h>

#include <string>
#include <unordered_set>
#include <vector>

class NoiseWordStopper : public Xapian::Stopper {
  public:
    NoiseWordStopper(const std::vector<std::string>& noiseWords, bool stopNumbers);

    bool operator()(const std::string& term) const override;
    std::string get_description() const override { return "NoiseWordStopper"; }

    bool IsActive() const { return stopNumbers_ || !words_.empty(); }

  private:
    std::unordered_set<std::string> words_;
    bool stopNumbers_;
};
