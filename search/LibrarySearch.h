// LibrarySearch: opens the indexes of one or more index libraries as a single
// Xapian database and runs queries over it, so that hits from every index are
// ranked together. Local indexes are opened from their folders; an index on a
// search server is reached through Xapian's remote protocol (see
// ServerAddress for the server URL forms). An index that cannot be opened is
// named in the warnings and skipped; opening fails only when none opens.
//
// Query syntax: words (all must match unless SearchOptions::matchAllWords is
// false), "phrases", AND OR NOT, +word -word, trailing wildcards (index*),
// title:word, path:word and type:pdf. Words are stemmed with the language the
// indexes were built with (English when an index does not say).
//
// Nothing here throws: failures come back in OpenResult and SearchResult.
// The caller owns the object; one thread at a time may use it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "search/IndexSource.h"
#include "search/SearchOptions.h"
#include "search/SearchResult.h"

class LibrarySearch {
  public:
    LibrarySearch();
    ~LibrarySearch();
    LibrarySearch(const LibrarySearch&) = delete;
    LibrarySearch& operator=(const LibrarySearch&) = delete;

    // Closes whatever was open, then opens every source that can be opened.
    // A source listed again (same folder, or same server and path) is
    // opened once.
    OpenResult Open(const std::vector<IndexSource>& sources);

    // Reads each index library file (".ilb") and opens all their indexes as
    // one. A library that cannot be read is a warning, like an index; the
    // result fails when no index of any library opens.
    OpenResult OpenLibraries(const std::vector<std::string>& libraryFiles);

    // Runs one query over the open indexes. Each file is one hit, however
    // many pieces the indexer cut its text into.
    SearchResult Search(const std::string& query, const SearchOptions& options) const;

    // Number of indexes open now.
    uint32_t OpenCount() const;

  private:
    OpenResult OpenSources(const std::vector<IndexSource>& sources,
                           std::vector<std::string> warnings);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};
