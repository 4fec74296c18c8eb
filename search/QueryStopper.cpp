/*
 * Drops query terms the indexer left out: terms over the length cap, number terms when flagged,
 * then stored noise words.
 */
#include "search/QueryStopper.h"

#include <sstream>

#include "engine/IndexSchema.h"

void QueryStopper::AddWords(const std::string& lines) {
    std::istringstream words(lines);
    std::string word;
    while (std::getline(words, word)) {
        // Strips a trailing carriage return so CRLF lines still match.
        if (!word.empty() && word.back() == '\r') word.pop_back();
        // The indexer stops the lower-case form of each noise word.
        if (!word.empty()) words_.insert(Xapian::Unicode::tolower(word));
    }
}

void QueryStopper::LimitLength(std::size_t length) {
    // Zero never sets a limit; limits 20 then 12 leave 12.
    if (length > 0 && (maxLength_ == 0 || length < maxLength_)) maxLength_ = length;
}

bool QueryStopper::operator()(const std::string& term) const {
    if (maxLength_ > 0 && term.size() > maxLength_) return true;
    if (stopNumbers_ && IndexSchema::IsNumberTerm(term)) return true;
    return words_.count(term) != 0;
}
