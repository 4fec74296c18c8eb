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
    // A hit whose stored sample holds no query word takes its snippet from
    // the document itself, read again up to this many bytes of the file;
    // all the hits of one search read at most readBytesPerSearch together.
    // 0 reads nothing.
    uint64_t readBytesPerHit = 16ull * 1024 * 1024;
    uint64_t readBytesPerSearch = 64ull * 1024 * 1024;
};
