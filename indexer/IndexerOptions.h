// IndexerOptions: the engine options the indexer applies (noise words as
// stop words, stemming, the longest word indexed, whether numbers are
// indexed) and its own batch sizes. A plain value filled once at start-up
// by the program and handed to the IndexWriter; tests fill it directly.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/EngineOptions.h"
#include "engine/IndexSchema.h"

struct IndexerOptions {
    std::vector<std::string> noiseWords;
    std::string stemLanguage = "english";  // a Xapian stemmer, or "none"
    unsigned maxWordLength = 32;
    bool indexNumbers = true;
    // Index folders and files are readable by their owner alone (0700 and
    // 0600); when false they follow the creation mask like other files.
    bool privateIndexes = true;

    // Threads that read files and build their documents while the run's
    // own thread writes them; 1 does all of it on the run's thread.
    unsigned threads = 1;

    // A file's text beyond this many bytes starts another document.
    std::size_t segmentTextBytes = IndexSchema::kSegmentTextBytes;
    // The database is committed after this many documents or this much text.
    std::size_t commitDocuments = 5000;
    std::size_t commitTextBytes = 48 * 1024 * 1024;

    // Reads a noise word file: words separated by white space; a line that
    // starts with ";" or "#" is a comment. Appends to noiseWords; false when
    // the file cannot be read.
    bool LoadNoiseWords(const std::string& path);

    // The options the engine record asks for: its noise word list (a name
    // without a folder is looked for in each of folders, in order), stemming
    // when it names a stemming rules file (whose first word may name the
    // stemmer's language; English otherwise), its maximum word length and
    // whether numbers are indexed.
    static IndexerOptions FromEngine(const EngineOptions& engine,
                                     const std::vector<std::string>& folders);
};
