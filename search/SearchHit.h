// SearchHit: one ranked document found by LibrarySearch. A plain value that
// the caller owns; any thread may read it.
#pragma once

#include <cstdint>
#include <string>

struct SearchHit {
    uint32_t rank = 0;      // 1 for the best hit
    int32_t relevance = 0;  // percent, 0 to 100
    std::string path;       // UTF-8 path of the document as indexed
    std::string title;      // may be empty
    uint64_t size = 0;      // bytes
    int64_t mtime = 0;      // modification time, seconds since the Unix epoch
    std::string snippet;    // plain text with the caller's highlight markers
    std::string indexName;  // name of the index the document came from
};
