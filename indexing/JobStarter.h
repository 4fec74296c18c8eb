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
inline constexpr JobMessage kJobLocked{
    107,
    "Another indexing job is working on this collection in this output folder. Wait until it "
    "has finished, or stop it, before starting again.",
    "collection in use by another job"};
inline constexpr JobMessage kInputsDiffer{
    108,
    "The saved job of this collection was started with other folders, filters or size per "
    "index, so it cannot be continued with these. Reset the collection to start afresh with "
    "these inputs, or start it again with the inputs it was started with.",
    "inputs differ from the saved job"};
inline constexpr JobMessage kEntryNotIndexable{
    109,
    "Nothing can be indexed from an entry: it is an empty file, or a pipe, socket or device "
    "rather than a file or folder. Remove it from the list.",
    "entry cannot be indexed"};
inline constexpr JobMessage kCannotLock{
    110, "The collection's lock file in the output folder could not be made or locked.",
    "cannot lock the collection"};
}  // namespace JobMessages

namespace JobStarter {

// Opens "Wendrake_Halyn.log" in the private folder (without a usable one,
// in the user's data folder: CZerivozaRedaded::LogFilePath), replacing an
// earlier log, one line to disk at a time, and writes its first two lines.
// False when the log could not be opened.
bool OpenDiagnosticLog(DDebugLog& log, WendrakeApp& settings);

// The start steps after the settings were saved. 0 when the job is ready
// for its worker thread; otherwise the id of the message that refuses the
// start (103, 104 or 105), with nothing handed to the job's walker.
int32_t Prepare(CZerivozaRedaded& job, const JobSettings& settings, bool logIndexer);

// The same start steps, with more to refuse, and the text to show for a
// refusal in refusal (the message's text, followed for 107-110 by what it
// concerns: the lock file, what differs, the entry). In order:
//  - 103, 104, 105 as above;
//  - 109 when an entry that exists is an empty file, a pipe, a socket or
//    a device;
//  - 107 when another job holds the collection's lock, 110 when the lock
//    file cannot be made; otherwise the job holds the lock (JobLock) until
//    its Run has registered the indexes, or until the next Prepare;
//  - the state is read afresh under the lock. With restart, the collection
//    is reset and a fresh state saved (as the dialog's Reset does);
//    otherwise the job resumes when built indexes remain to be continued
//    (0 < NextIndex < IndexCount), whatever their share, and is reset when
//    not;
//  - 108 when a resumed job's saved inputs (entries, filters, size per
//    index) differ from these.
// The state is read by Prepare itself, so what the caller read before only
// served for display.
int32_t Prepare(CZerivozaRedaded& job, const JobSettings& settings, bool logIndexer, bool restart,
                std::string& refusal);

// What the dialog's Reset does, under the collection's lock: the job reset
// and a fresh state saved. 0; 107 or 110 (refusal says why) when another
// job holds the collection; -1 when the state could not be written.
int32_t ResetCollection(CZerivozaRedaded& job, std::string& refusal);

// The outcome once the job's Finished flag is set: the message to show
// (the job's error text when it failed on its own), and whether it completed.
enum class Outcome { Complete, Cancelled, Failed };
Outcome OutcomeOf(const CZerivozaRedaded& job);
std::string OutcomeText(const CZerivozaRedaded& job);

}  // namespace JobStarter
