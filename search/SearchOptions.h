// SearchOptions: how LibrarySearch runs one query and marks up its snippets.
// A plain value that the caller owns.
#pragma once

#include <cstdint>
#include <string>

struct SearchOptions {
    uint32_t maxHits = 10;             // 0 returns only the estimate
    bool matchAllWords = true;         // words without an operator are ANDed; false ORs them
    std::string highlightStart = "[";  // put around each matched word of a snippet
    std::string highlightEnd = "]";
    std::string omission = "...";  // put where a snippet cuts the text
    uint32_t snippetBytes = 200;   // rough length of a snippet
};
