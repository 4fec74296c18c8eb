#include "indexer/NoiseWordStopper.h"

NoiseWordStopper::NoiseWordStopper(const std::vector<std::string>& noiseWords, bool stopNumbers)
    : stopNumbers_(stopNumbers) {
    for (const std::string& word : noiseWords) {
        // TermGenerator hands over lower-cased words.
        words_.insert(Xapian::Unicode::tolower(word));
    }
}

bool NoiseWordStopper::operator()(const std::string& term) const {
    if (stopNumbers_ && IsNumber(term)) return true;
    return !words_.empty() && words_.count(term) != 0;
}

bool NoiseWordStopper::IsNumber(const std::string& term) {
    bool digit = false;
    for (char c : term) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c != '.' && c != ',') {
            return false;
        }
    }
    return digit;
}
