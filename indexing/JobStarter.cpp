#include "indexing/JobStarter.h"

#include "environment/SystemUtilities.h"
#include "environment/WendrakeApp.h"
#include "foundation/DDebugLog.h"
#include "foundation/DStringList.h"
#include "foundation/DWString.h"
#include "indexing/CZerivozaRedaded.h"
#include "platform/FileSystem.h"

namespace {

DWString Wide(const std::string& text) {
    return DWString(text.c_str(), static_cast<int32_t>(text.size()));
}

}  // namespace

namespace JobStarter {

void OpenDiagnosticLog(DDebugLog& log, WendrakeApp& settings) {
    DString path = settings.PrivateFile(DWString(u"Wendrake_Halyn.log")).ToUtf8();
    log.Open(path.c_str(), 0);
    log.SetReopenPerLine(1);
    log.Activate();
    Log("Wendrake Zerivoza Redaded");
    Log("Version: Jun 15 2003");
}

int32_t Prepare(CZerivozaRedaded& job, const JobSettings& s, bool logIndexer) {
    job.IndexFolder = Wide(s.outputPath);
    job.CollectionName = Wide(s.collectionName);
    const int32_t percent = job.GetPercentDone();
    // Only a job part-way through resumes. A state read as over 100% (a
    // damaged or hand-edited file) starts afresh like a finished one rather
    // than reporting a collection complete that was never built.
    if (percent <= 0 || percent >= 100) job.Reset();

    job.ExcludeFilterText = Wide(s.excludeFilters);
    job.Walker.AddExcludeFilters(job.ExcludeFilterText.c_str());
    job.IncludeFilterText = Wide(s.filenameFilters);
    job.Walker.AddIncludeFilters(job.IncludeFilterText.c_str());

    if (s.entries.empty()) return JobMessages::kNoFolders.id;
    if (s.outputPath.empty()) return JobMessages::kNoIndexFolder.id;
    FileSystem::MakeFolder(s.outputPath.c_str());
    if (!SystemUtilities::FolderExists(s.outputPath.c_str())) return JobMessages::kFolderNotCreated.id;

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
    return 0;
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
