// JobStarter: the start sequence that the dialog's Start and the command
// line's "index" share: switch the diagnostic log on when asked, keep or
// reset the job by the resume rule, hand it the filters, check that there is
// something to index and a usable output folder, write the log's head lines
// and hand the job its entries, size limit, collection and output folder.
// It also holds the user-facing texts of the outcome. Runs on the thread that
// owns the job, before the worker starts.
#pragma once

#include <cstdint>
#include <string>

#include "indexing/JobSettings.h"

class CZerivozaRedaded;
class DDebugLog;
class WendrakeApp;

// A message of the string table: its id, its text and the fallback shown
// when the text is empty.
struct JobMessage {
    int32_t id;
    const char* text;
    const char* fallback;
    std::string Shown() const { return (text != nullptr && *text) ? text : fallback; }
};

namespace JobMessages {
inline constexpr JobMessage kComplete{102, "Indexing Complete", "indexing complete"};
inline constexpr JobMessage kNoFolders{103, "No folders selected to index.",
                                       "no folders selected to index"};
inline constexpr JobMessage kNoIndexFolder{104, "Please select a folder to use for the indexes",
                                           "no index folder selected"};
inline constexpr JobMessage kFolderNotCreated{
    105,
    "Please select a different folder for the indexes.  (The folder you entered could not be "
    "created.)",
    "unable to create index directory"};
inline constexpr JobMessage kCancelled{106, "Indexing cancelled", "Indexing cancelled"};
}  // namespace JobMessages

namespace JobStarter {

// Opens "Wendrake_Halyn.log" in the private folder (the bare name without
// one), replacing an earlier log, one line to disk at a time, and writes its
// first two lines.
void OpenDiagnosticLog(DDebugLog& log, WendrakeApp& settings);

// The start steps after the settings were saved. 0 when the job is ready
// for its worker thread; otherwise the id of the message that refuses the
// start (103, 104 or 105), with nothing handed to the job's walker.
int32_t Prepare(CZerivozaRedaded& job, const JobSettings& settings, bool logIndexer);

// The outcome once the job's Finished flag is set: the message to show
// (the job's error text when it failed on its own), and whether it completed.
enum class Outcome { Complete, Cancelled, Failed };
Outcome OutcomeOf(const CZerivozaRedaded& job);
std::string OutcomeText(const CZerivozaRedaded& job);

}  // namespace JobStarter
