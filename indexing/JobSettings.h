// JobSettings: the inputs of an indexing job as the user last gave them,
// kept in the application's profile section "ZerivozaRedaded": the what-to-
// index entries (display form), filename and exclude filters, output path,
// collection name, megabytes per index, the diagnostic-log switch and the
// most threads an indexer may use ("IndexerThreads"). The
// dialog and the command line load and save the same values, so a job set
// up in one can be run from the other. A plain value; the caller owns it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "environment/AppProfile.h"

struct JobSettings {
    std::vector<std::string> entries;  // UTF-8, display form ("/data<+>")
    std::string filenameFilters;
    std::string excludeFilters;
    std::string outputPath;
    std::string collectionName;
    uint32_t megabytesPerIndex = 1024;
    int32_t debugLogging = 0;
    // The most threads each indexer uses; 0 means one a core.
    uint32_t indexerThreads = 0;

    // Reads every value, missing ones as their defaults.
    static JobSettings Load(const AppProfile& profile);
    // Writes every value except "DebugLogging" and "IndexerThreads", which
    // are only ever read.
    // False when the profile could not be written.
    bool Save(AppProfile& profile) const;

    // "FoldersToIndex": every entry in double quotes, joined by ", "; read
    // back by splitting at newline, tab, CR, blank, comma and semicolon
    // outside double quotes.
    static std::string JoinEntries(const std::vector<std::string>& entries);
    static std::vector<std::string> SplitEntries(const std::string& text);

    // The megabytes field: a whole number (blanks around it allowed) from 1
    // to 4000. Otherwise false with the refusal to show: kNotAWholeNumber or
    // kOutOfRange.
    static bool ParseMegabytes(const std::string& text, uint32_t& value, std::string& refusal);
    static bool MegabytesInRange(uint32_t value) { return value >= 1 && value <= 4000; }

    // The threads for each indexer: every core of the machine, at most
    // indexerThreads when that is set (and at most kMaxIndexerThreads).
    uint32_t ThreadsForIndexer(uint32_t cores) const;
    static constexpr uint32_t kMaxIndexerThreads = 256;
};

inline constexpr const char* kNotAWholeNumber = "Please enter a positive integer.";
inline constexpr const char* kOutOfRange = "Please enter an integer between 1 and 4000.";

// The profile section and the application name the settings live under.
inline constexpr const char16_t* kJobSettingsSection = u"ZerivozaRedaded";
