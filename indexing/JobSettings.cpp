/*
 * Loads and saves the job's inputs as entries of one profile section. Text values pass between
 * UTF-8 and the profile's wide strings. The folder list is stored as a single quoted, comma-joined
 * entry that SplitEntries turns back into a list. ParseMegabytes checks the dialog's megabytes
 * text before it becomes megabytesPerIndex.
 */
#include "indexing/JobSettings.h"

#include "foundation/DString.h"
#include "foundation/DStringList.h"
#include "foundation/DWString.h"

namespace {

std::string ReadText(const AppProfile& profile, const char16_t* entry) {
    return profile.GetProfileStringW(kJobSettingsSection, entry, u"").ToUtf8().str();
}

bool WriteText(AppProfile& profile, const char16_t* entry, const std::string& text) {
    DWString wide(text.c_str(), static_cast<int32_t>(text.size()));
    return profile.WriteProfileStringW(kJobSettingsSection, entry, wide.c_str());
}

}  // namespace

JobSettings JobSettings::Load(const AppProfile& profile) {
    JobSettings s;
    s.filenameFilters = ReadText(profile, u"FilenameFilters");
    s.excludeFilters = ReadText(profile, u"ExcludeFilters");
    s.outputPath = ReadText(profile, u"OutputPath");
    s.collectionName = ReadText(profile, u"CollectionName");
    s.megabytesPerIndex = profile.GetProfileIntW(kJobSettingsSection, u"MegabytesPerIndex", 1024);
    s.debugLogging =
        static_cast<int32_t>(profile.GetProfileIntW(kJobSettingsSection, u"DebugLogging", 0));
    s.indexerThreads = profile.GetProfileIntW(kJobSettingsSection, u"IndexerThreads", 0);
    s.entries = SplitEntries(ReadText(profile, u"FoldersToIndex"));
    return s;
}

uint32_t JobSettings::ThreadsForIndexer(uint32_t cores) const {
    // A core count of 0 counts as 1, and the cap applies only when it is set and below the core
    // count. With 8 cores a cap of 4 gives 4 and a cap of 16 gives 8; 1000 cores without a cap
    // give kMaxIndexerThreads.
    uint32_t threads = cores < 1 ? 1 : cores;
    if (indexerThreads > 0 && indexerThreads < threads) threads = indexerThreads;
    return threads < kMaxIndexerThreads ? threads : kMaxIndexerThreads;
}

bool JobSettings::Save(AppProfile& profile) const {
    bool ok = WriteText(profile, u"FoldersToIndex", JoinEntries(entries));
    // Each write comes before the &&, so one failed write does not skip the later ones, and ok
    // ends false if any write failed.
    ok = WriteText(profile, u"FilenameFilters", filenameFilters) && ok;
    ok = WriteText(profile, u"ExcludeFilters", excludeFilters) && ok;
    ok = WriteText(profile, u"OutputPath", outputPath) && ok;
    ok = WriteText(profile, u"CollectionName", collectionName) && ok;
    ok = profile.WriteProfileInt(kJobSettingsSection, u"MegabytesPerIndex",
                                 static_cast<int32_t>(megabytesPerIndex)) &&
         ok;
    return ok;
}

std::string JobSettings::JoinEntries(const std::vector<std::string>& entries) {
    DStringList list;
    for (const std::string& entry : entries) list.Add(entry);
    DString joined;
    list.Join(joined, ", ", '"');
    return joined.str();
}

std::vector<std::string> JobSettings::SplitEntries(const std::string& text) {
    DStringList list;
    list.SplitQuoted(text.c_str(), kDialogListDelimiters, '"');
    return list.ToVector();
}

bool JobSettings::ParseMegabytes(const std::string& text, uint32_t& value, std::string& refusal) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    uint64_t n = 0;
    size_t digits = 0;
    // n stops growing once it reaches 100000, so no digit run can overflow it: "12345678" leaves n
    // at 123456, which the range check then refuses.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        // Past 100000 the exact value no longer matters: it is out of range.
        if (n < 100000) n = n * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    // Empty text, a sign, or any character other than blanks after the digits leaves i short of
    // the end, so "12a" and "-5" are refused here.
    if (digits == 0 || i != text.size()) {
        refusal = kNotAWholeNumber;
        return false;
    }
    // "0" passes the digit check and is refused here as out of range; value is left untouched on
    // every refusal.
    if (!MegabytesInRange(static_cast<uint32_t>(n))) {
        refusal = kOutOfRange;
        return false;
    }
    value = static_cast<uint32_t>(n);
    return true;
}
