#include "indexer/NoiseWordStopper.h"

#include "engine/IndexSchema.h"

NoiseWordStopper::NoiseWordStopper(const std::vector<std::string>& noiseWords, bool stopNumbers)
    : stopNumbers_(stopNumbers) {
    for (const std::string& word : noiseWords) {
        // TermGenerator hands over lower-cased words.
        words_.insert(Xapian::Unicode::tolower(word));
    }
}

bool NoiseWordStopper::operator()(const std::string& term) const {
    if (stopNumbers_ && IndexSchema::IsNumberTerm(term)) return true;
    return !words_.empty() && words_.count(term) != 0;
}
