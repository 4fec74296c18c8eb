#include "indexing/JobStarter.h"

#include <thread>

#include "environment/SystemUtilities.h"
#include "environment/WendrakeApp.h"
#include "foundation/DDebugLog.h"
#include "foundation/DStringList.h"
#include "foundation/DWString.h"
#include "indexing/CZerivozaRedaded.h"
#include "platform/FileLock.h"
#include "platform/FileSystem.h"

namespace {

DWString Wide(const std::string& text) {
    return DWString(text.c_str(), static_cast<int32_t>(text.size()));
}

// The path an entry names: without its "<+>" marker or its "<depth>".
std::string EntryPath(const std::string& entry) {
    size_t marker = entry.rfind('<');
    if (marker != std::string::npos && marker > 0 && !entry.empty() && entry.back() == '>')
        return entry.substr(0, marker);
    return entry;
}

// "" when something can be indexed from the entry (or whether it can is for
// the walk to find out: a missing path, a network path, a web address);
// otherwise why nothing can.
std::string WhyNotIndexable(const std::string& entry) {
    const std::string path = EntryPath(entry);
    if (path.empty() || path.rfind("\\\\", 0) == 0 || path.find("://") != std::string::npos)
        return "";
    FileSystem::Status status;
    if (FileSystem::Stat(path.c_str(), status) != 0) return "";
    if (status.type == FileSystem::EntryType::File && status.size == 0) return "an empty file";
    if (status.type == FileSystem::EntryType::Other) return "not a file or folder";
    return "";
}

std::string Refusal(const JobMessage& message, const std::string& detail) {
    std::string text = message.Shown();
    if (!detail.empty()) text += "\n" + detail;
    return text;
}

// Takes the collection's lock for the job: 0, or the id of the refusal.
int32_t LockCollection(CZerivozaRedaded& job, std::string& refusal) {
    const DString lockFile = job.MakeOutputPath(u"_state.xml.lock").ToUtf8();
    switch (job.JobLock.TryAcquire(lockFile.c_str())) {
        case FileLock::Result::Acquired:
            return 0;
        case FileLock::Result::Busy:
            refusal = Refusal(JobMessages::kJobLocked, "(" + job.JobLock.Error() + ")");
            Log("Refused: ", refusal.c_str());
            return JobMessages::kJobLocked.id;
        case FileLock::Result::Failed:
            break;
    }
    refusal = Refusal(JobMessages::kCannotLock, "(" + job.JobLock.Error() + ")");
    Log("Refused: ", refusal.c_str());
    return JobMessages::kCannotLock.id;
}

int32_t PrepareSteps(CZerivozaRedaded& job, const JobSettings& s, bool logIndexer, bool restart,
                     std::string& refusal);

}  // namespace

namespace JobStarter {

bool OpenDiagnosticLog(DDebugLog& log, WendrakeApp& settings) {
    DString path = CZerivozaRedaded::LogFilePath(&settings, u"Wendrake_Halyn.log").ToUtf8();
    const bool opened = log.Open(path.c_str(), 0) == 0;
    log.SetReopenPerLine(1);
    log.Activate();
    Log("Wendrake Zerivoza Redaded");
    Log("Version: Jun 15 2003");
    return opened;
}

int32_t Prepare(CZerivozaRedaded& job, const JobSettings& s, bool logIndexer) {
    std::string refusal;
    return Prepare(job, s, logIndexer, false, refusal);
}

int32_t Prepare(CZerivozaRedaded& job, const JobSettings& s, bool logIndexer, bool restart,
                std::string& refusal) {
    refusal.clear();
    job.StartRefused = 0;
    job.StartRefusal.Clear();
    const int32_t refused = PrepareSteps(job, s, logIndexer, restart, refusal);
    if (refused != 0) {
        job.StartRefusal.Assign(refusal.c_str());
        job.StartRefused = refused;
    }
    return refused;
}

}  // namespace JobStarter

namespace {

int32_t PrepareSteps(CZerivozaRedaded& job, const JobSettings& s, bool logIndexer, bool restart,
                     std::string& refusal) {
    // A lock from an earlier start that never ran goes first.
    job.JobLock.Release();
    job.IndexFolder = Wide(s.outputPath);
    job.CollectionName = Wide(s.collectionName);

    if (s.entries.empty()) {
        refusal = JobMessages::kNoFolders.Shown();
        return JobMessages::kNoFolders.id;
    }
    if (s.outputPath.empty()) {
        refusal = JobMessages::kNoIndexFolder.Shown();
        return JobMessages::kNoIndexFolder.id;
    }
    for (const std::string& entry : s.entries) {
        std::string why = WhyNotIndexable(entry);
        if (!why.empty()) {
            refusal = Refusal(JobMessages::kEntryNotIndexable, "\"" + entry + "\" is " + why + ".");
            return JobMessages::kEntryNotIndexable.id;
        }
    }
    FileSystem::MakeFolder(s.outputPath.c_str());
    if (!SystemUtilities::FolderExists(s.outputPath.c_str())) {
        refusal = JobMessages::kFolderNotCreated.Shown();
        return JobMessages::kFolderNotCreated.id;
    }

    if (const int32_t locked = LockCollection(job, refusal); locked != 0) return locked;
    // Under the lock the state on disk is the truth: another job may have
    // moved it on since it was read for display.
    job.ReadState();
    if (restart) {
        job.Reset();
        if (job.SaveState() != 0) Log("Could not save the fresh state");
    }
    // A job resumes whenever indexes were built and some remain, however
    // small their share: a percentage would round early progress away.
    const bool resumes = job.NextIndex > 0 && job.NextIndex < job.IndexCount;
    if (!resumes) job.Reset();

    job.ExcludeFilterText = Wide(s.excludeFilters);
    job.Walker.AddExcludeFilters(job.ExcludeFilterText.c_str());
    job.IncludeFilterText = Wide(s.filenameFilters);
    job.Walker.AddIncludeFilters(job.IncludeFilterText.c_str());

    DStringList entries;
    for (const std::string& entry : s.entries) entries.Add(entry);
    DString joined;
    entries.Join(joined, ", ");
    LogWide(u"Folders to index: ", DWString(joined).c_str());
    LogWide(u"Index path:       ", job.IndexFolder.c_str());
    LogWide(u"Collection name:  ", job.CollectionName.c_str());
    LogWide(u"Include filters:  ", job.IncludeFilterText.c_str());
    LogWide(u"Exclude filters:  ", job.ExcludeFilterText.c_str());

    for (const std::string& entry : s.entries) job.Walker.AddFolder(Wide(entry).c_str());
    const uint32_t limit = s.megabytesPerIndex * 1048576u;
    job.Walker.BytesPerIndex = limit;
    job.Walker.BytesInList = static_cast<int64_t>(limit) + 1;
    job.SetLogIndexer(logIndexer ? 1 : 0);
    // Without a cap the indexer takes every core by itself.
    job.IndexerThreads =
        s.indexerThreads > 0
            ? static_cast<int32_t>(s.ThreadsForIndexer(std::thread::hardware_concurrency()))
            : 0;

    if (resumes) {
        // The lists on disk were made from the saved inputs: continuing them
        // with others would leave the new inputs unindexed and say complete.
        std::string changes = job.DescribeInputChanges();
        if (!changes.empty()) {
            std::string detail("(");
            detail.append(std::to_string(job.NextIndex.load()))
                .append(" of ")
                .append(std::to_string(job.IndexCount.load()))
                .append(" indexes are built; ")
                .append(changes)
                .append(")");
            refusal = Refusal(JobMessages::kInputsDiffer, detail);
            Log("Refused: ", refusal.c_str());
            job.JobLock.Release();
            return JobMessages::kInputsDiffer.id;
        }
    }
    return 0;
}

}  // namespace

namespace JobStarter {

int32_t ResetCollection(CZerivozaRedaded& job, std::string& refusal) {
    refusal.clear();
    if (const int32_t locked = LockCollection(job, refusal); locked != 0) return locked;
    job.Reset();
    const int32_t saved = job.SaveState();
    // The walk's report of what it left out belongs to the lists just
    // forgotten; the next walk writes a new one.
    if (saved == 0) FileSystem::Remove(job.MakeOutputPath(u"_skipped.txt").ToUtf8().c_str());
    job.JobLock.Release();
    return saved == 0 ? 0 : -1;
}

Outcome OutcomeOf(const CZerivozaRedaded& job) {
    if (job.UserStopped != 0) return Outcome::Cancelled;
    if (job.Failed != 0) return Outcome::Failed;
    return Outcome::Complete;
}

std::string OutcomeText(const CZerivozaRedaded& job) {
    switch (OutcomeOf(job)) {
        case Outcome::Cancelled:
            return JobMessages::kCancelled.Shown();
        case Outcome::Failed:
            return job.ErrorText.str();
        case Outcome::Complete:
            break;
    }
    return JobMessages::kComplete.Shown();
}

}  // namespace JobStarter
