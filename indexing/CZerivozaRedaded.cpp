#include "indexing/CZerivozaRedaded.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "environment/CIndexLibrary.h"
#include "environment/WendrakeApp.h"
#include "foundation/DDebugLog.h"
#include "foundation/DXmlReader.h"
#include "foundation/DXmlWriter.h"
#include "foundation/PathUtils.h"
#include "indexing/CIndexTaskTable.h"
#include "platform/CommandLine.h"
#include "platform/FileSystem.h"
#include "platform/SystemInfo.h"

namespace {

DString Utf8(const DWString& wide) {
    return DString(wide.c_str(), static_cast<int32_t>(wide.Length()));
}

// Leading blanks, an optional sign, digits up to the first other character;
// no digits give 0.
int64_t ParseDecimal(const char* text) {
    if (text == nullptr) return 0;
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') ++text;
    bool negative = false;
    if (*text == '-' || *text == '+') negative = (*text++ == '-');
    uint64_t value = 0;
    while (*text >= '0' && *text <= '9') value = value * 10 + static_cast<uint64_t>(*text++ - '0');
    return negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
}

// A diagnostic section without a number, closed on every way out.
class NamedSection {
  public:
    explicit NamedSection(const char* name) : name_(name) {
        if (DDebugLog* log = DDebugLog::Current()) log->BeginSection(name_, "");
    }
    ~NamedSection() {
        if (DDebugLog* log = DDebugLog::Current()) log->EndSection(name_, "");
    }
    NamedSection(const NamedSection&) = delete;
    NamedSection& operator=(const NamedSection&) = delete;

  private:
    const char* name_;
};

}  // namespace

CZerivozaRedaded::CZerivozaRedaded()
    : IndexFolder(static_cast<int32_t>(1024)),
      CollectionName(static_cast<int32_t>(1024)),
      IncludeFilterText(static_cast<int32_t>(1024)),
      ExcludeFilterText(static_cast<int32_t>(1024)) {
    Reset();
}

CZerivozaRedaded::~CZerivozaRedaded() = default;

int64_t CZerivozaRedaded::Now() const {
    if (Clock) return Clock();
    return SystemInfo::CurrentTimeMs() / 1000;
}

void CZerivozaRedaded::Reset() {
    CancelRequested = 0;
    Started = 0;
    Finished = 0;
    Walker.Reset();
    ListFileNames.Clear();
    Walking = 0;
    Building = 0;
    Running = 0;
    Failed = 0;
    UserStopped = 0;
    ErrorText.Clear();
    NextIndex = -1;
    IndexCount = 0;
    Elapsed = 0;
}

void CZerivozaRedaded::Run() {
    StartTime = Now();
    Failed = 0;
    UserStopped = 0;
    Walking = 0;
    ErrorText.Clear();
    if (StartRefused != 0) {
        // The start sequence refused this start (another job holds the
        // collection, say); an owner that started the thread all the same
        // gets the refusal as the job's failure, and nothing is touched.
        ErrorText.Assign(StartRefusal);
        Failed = 1;
        return;
    }
    if (Elapsed != 0) {
        StartTime -= Elapsed;
        Elapsed = 0;
    }
    Running = 1;
    while (CancelRequested == 0 && NextIndex < IndexCount) {
        if (NextIndex < 0) {
            MakeFileLists();
        } else {
            BuildIndex(NextIndex);
        }
    }
    RegisterIndexes();
    // Registered: another job may have the collection now.
    JobLock.Release();
}

void CZerivozaRedaded::HaltOnUnwritten(const char* what, const DString& file) {
    Failed = 1;
    ErrorText.Assign(what);
    ErrorText.Append(file);
    ErrorText.Append("\r\n\r\nIndexing halted");
    CancelRequested = 1;
}

void CZerivozaRedaded::OnUnexpected(const char* what) noexcept {
    Failed = 1;
    CancelRequested = 1;
    Walking = 0;
    Building = 0;
    try {
        ErrorText.Assign("ERROR: ");
        ErrorText.Append(what != nullptr ? what : "unexpected failure");
        ErrorText.Append("\r\n\r\nIndexing halted");
        Log("Job ended by an exception: ", what);
    } catch (...) {
        // Out of memory even for the text: the flag alone must do.
    }
    JobLock.Release();
}

void CZerivozaRedaded::MakeFileLists() {
    Walking = 1;
    Walker.ListNameTemplate = MakeOutputPath(u"_list%3.3d.txt");
    Walker.LeftOutReportName = MakeOutputPath(u"_skipped.txt");
    Walker.ListError.Clear();
    Walker.Run();
    if (!Walker.ListError.IsEmpty()) {
        // A list that lacks files must never become an index: fail the job
        // and leave the state as it was, so the next start walks again.
        Failed = 1;
        ErrorText.Assign(Walker.ListError);
        ErrorText.Append("\r\n\r\nIndexing halted");
        CancelRequested = 1;
        Walking = 0;
        return;
    }
    ListFileNames.Assign(Walker.ListNames);
    IndexCount = ListFileNames.Count();
    NextIndex = 0;
    // The lists are whole: record what they were made from before the first
    // index is built (and the state saved), so a resume can be checked.
    if (CancelRequested == 0 && SaveInputs() != 0) {
        HaltOnUnwritten("ERROR: Could not write the file ", Utf8(MakeOutputPath(u"_inputs.xml")));
    }
    Walking = 0;
}

DWString CZerivozaRedaded::MakeOutputPath(const char16_t* suffix) const {
    DWString path(IndexFolder);
    const char16_t first = CollectionName.Length() > 0 ? CollectionName[0] : u'\0';
    if (first != u'\\' && first != u'/') AddTrailingSeparator(path);
    path.Append(CollectionName.c_str());
    path.Append(suffix);
    return path;
}

void CZerivozaRedaded::GetIndexNameAndPath(int32_t i, DString& name, DString& path) const {
    DWString wide = CHalynLister::ListName(MakeOutputPath(u"%3.3d_index"), i);
    path = Utf8(wide);
    const char* text = path.c_str();
    const char* last = text;
    for (const char* p = text; *p; ++p) {
        if (*p == '\\' || *p == '/') last = p + 1;
    }
    name.Assign(last);
}

int32_t CZerivozaRedaded::GetCurrentIndexPercent() {
    DWString title;
    CProgramLauncher::WindowHandle window = Launcher.FindWindow();
    if (window != 0 && CProgramLauncher::WindowExists(window)) {
        title = CProgramLauncher::WindowTitle(window);
    }
    const int32_t length = static_cast<int32_t>(title.Length());
    if (length < 3) return 0;
    int32_t at = length - 1;
    while (at > 0) {
        char16_t c = title[static_cast<uint32_t>(at)];
        if ((c >= u'0' && c <= u'9') || c == u'%' || c == u')') {
            --at;
        } else {
            break;
        }
    }
    ++at;
    if (at >= length) return 0;
    // A title is another program's text: whatever it says, one index is at
    // most 100% done.
    char16_t c = title[static_cast<uint32_t>(at)];
    if (c < u'0' || c > u'9') return 0;
    int32_t value = 0;
    while (at < length && title[static_cast<uint32_t>(at)] >= u'0' &&
           title[static_cast<uint32_t>(at)] <= u'9' && value < 100000) {
        value = value * 10 + (title[static_cast<uint32_t>(at)] - u'0');
        ++at;
    }
    return value > 100 ? 100 : value;
}

int32_t CZerivozaRedaded::PerMille(bool perMille) {
    const int32_t count = IndexCount;
    const int32_t next = NextIndex;
    if (count <= 0 || next < 0) return 0;
    int64_t numerator = static_cast<int64_t>(GetCurrentIndexPercent()) + int64_t{next} * 100;
    if (perMille) numerator *= 10;
    const int64_t whole = perMille ? 1000 : 100;
    const int64_t result = numerator / count;
    return static_cast<int32_t>(result > whole ? whole : result);
}

int32_t CZerivozaRedaded::GetPercentDone() {
    return PerMille(false);
}

int32_t CZerivozaRedaded::GetPerMilleDone() {
    return PerMille(true);
}

int32_t CZerivozaRedaded::GetElapsedSeconds() {
    if (Running != 0) {
        Elapsed = static_cast<int32_t>(Now() - StartTime.load());
    }
    return Elapsed;
}

int32_t CZerivozaRedaded::GetRemainingSeconds() {
    if (Running == 0 && Elapsed == 0) return 0;
    const int64_t elapsed = GetElapsedSeconds();
    const int64_t p = PerMille(true);
    if (p < 2) return 0;
    return static_cast<int32_t>(elapsed * 1000 / p - elapsed);
}

void CZerivozaRedaded::RequestStop() {
    UserStopped = 1;
    CancelRequested = 1;
    if (Walking != 0) Walker.Cancel = 1;
    if (Building != 0) Launcher.Close(0, 0);
}

void CZerivozaRedaded::Stop() {
    RequestStop();
    while (Finished == 0) std::this_thread::sleep_for(std::chrono::milliseconds(250));
}

int32_t CZerivozaRedaded::SaveState() {
    NamedSection section("CZerivozaRedaded::SaveState");
    DXmlWriter writer;
    writer.StartElement("ZerivozaRedadedState");
    writer.WriteElement("NextIndex", static_cast<int32_t>(NextIndex));
    writer.WriteElement("IndexCount", static_cast<int32_t>(IndexCount));
    int32_t files = 0;
    int32_t folders = 0;
    uint64_t bytes = 0;
    Walker.GetCounts(files, folders, bytes);
    writer.WriteElement("FileCount", files);
    writer.WriteElement("FolderCount", folders);
    writer.WriteElement("Bytes", static_cast<int64_t>(bytes));
    writer.WriteElement("Elapsed", static_cast<int32_t>(Elapsed));
    writer.EndElement("ZerivozaRedadedState");
    // Written beside and renamed over the old state, so a crash leaves
    // either the old or the new state, never a truncated one.
    DString path = Utf8(MakeOutputPath(u"_state.xml"));
    int32_t result =
        FileSystem::WriteFileAtomically(path.c_str(), writer.Output().view()) == 0 ? 0 : -1;
    if (result != 0) Log("Could not write the state file ", path.c_str());
    Log(writer.Output().c_str());
    return result;
}

int32_t CZerivozaRedaded::ReadState() {
    NamedSection section("CZerivozaRedaded::ReadState");
    Reset();
    DXmlReader reader;
    DString path = Utf8(MakeOutputPath(u"_state.xml"));
    reader.LoadFile(path.c_str(), "ZerivozaRedadedState");
    DXmlReader::Range range = reader.FindRange("ZerivozaRedadedState");
    if (range.IsEmpty()) return 0;
    DString value;
    int32_t files = 0;
    int32_t folders = 0;
    uint64_t bytes = 0;
    int64_t next = NextIndex;
    int64_t count = IndexCount;
    if (reader.GetValue(range, "NextIndex", value) == 0) next = ParseDecimal(value.c_str());
    if (reader.GetValue(range, "IndexCount", value) == 0) count = ParseDecimal(value.c_str());
    if (reader.GetValue(range, "FileCount", value) == 0)
        files = static_cast<int32_t>(ParseDecimal(value.c_str()));
    if (reader.GetValue(range, "FolderCount", value) == 0)
        folders = static_cast<int32_t>(ParseDecimal(value.c_str()));
    if (reader.GetValue(range, "Bytes", value) == 0)
        bytes = static_cast<uint64_t>(std::max<int64_t>(ParseDecimal(value.c_str()), 0));
    if (reader.GetValue(range, "Elapsed", value) == 0) {
        const int64_t seconds = ParseDecimal(value.c_str());
        Elapsed = seconds < 0 || seconds > INT32_MAX ? 0 : static_cast<int32_t>(seconds);
    }
    // The numbers size the list of names and the progress shown: a state
    // out of bounds (damaged, edited, or of another job) is no state at all.
    DWString nameTemplate = MakeOutputPath(u"_list%3.3d.txt");
    bool bounded = count >= 0 && count <= INT32_MAX && next >= -1 && next <= count;
    // Up to the three-digit names a state is taken as written, as a state
    // whose lists were deleted resumes and fails at the missing list; more
    // indexes than that must each have their list on disk, so no number can
    // make a list of names longer than the lists a walk really wrote.
    for (int64_t n = kTrustedIndexCount; bounded && n < count; ++n) {
        DString list = Utf8(CHalynLister::ListName(nameTemplate, static_cast<int32_t>(n)));
        bounded = FileSystem::Exists(list.c_str());
    }
    if (!bounded) {
        Log("The state file is out of bounds and is not used: ", path.c_str());
        Reset();
        return -1;
    }
    NextIndex = static_cast<int32_t>(next);
    IndexCount = static_cast<int32_t>(count);
    Walker.SetCounts(files < 0 ? 0 : files, folders < 0 ? 0 : folders, bytes);
    for (int32_t n = 0; n < IndexCount; ++n)
        ListFileNames.Add(CHalynLister::ListName(nameTemplate, n));
    return 0;
}

DString CZerivozaRedaded::InputsDocument() const {
    DXmlWriter writer;
    writer.StartElement("ZerivozaRedadedInputs");
    const DWStringList& entries = Walker.Folders();
    for (int32_t i = 0; i < entries.Count(); ++i)
        writer.WriteElement("Folder", Utf8(DWString(entries.Get(i))));
    writer.WriteElement("FilenameFilters", Utf8(IncludeFilterText));
    writer.WriteElement("ExcludeFilters", Utf8(ExcludeFilterText));
    writer.WriteElement("BytesPerIndex", static_cast<int64_t>(Walker.BytesPerIndex));
    writer.EndElement("ZerivozaRedadedInputs");
    return writer.Output();
}

int32_t CZerivozaRedaded::SaveInputs() {
    NamedSection section("CZerivozaRedaded::SaveInputs");
    DString path = Utf8(MakeOutputPath(u"_inputs.xml"));
    DString text = InputsDocument();
    if (FileSystem::WriteFileAtomically(path.c_str(), text.view()) != 0) {
        Log("Could not write the inputs file ", path.c_str());
        return -1;
    }
    return 0;
}

namespace {

// Every value of name in the document, in order, joined for a message.
std::string SavedValues(const DXmlReader& reader, DXmlReader::Range range, const char* name) {
    std::string joined;
    DArrayAsVector<int32_t> items = reader.FindAll(name, range);
    for (int32_t k = 0; k < items.Count(); ++k) {
        if (k > 0) joined += ", ";
        joined += std::string("\"") + reader.Value(items[k]) + "\"";
    }
    return joined;
}

}  // namespace

std::string CZerivozaRedaded::DescribeInputChanges() const {
    DString path = Utf8(MakeOutputPath(u"_inputs.xml"));
    std::string saved;
    if (FileSystem::ReadWholeFile(path.c_str(), saved) != 0)
        return "what it was started with is not known (" + path.str() + " cannot be read)";
    const DString now = InputsDocument();
    if (saved == now.view()) return "";
    DXmlReader mine, theirs;
    mine.LoadText(now.view(), "ZerivozaRedadedInputs");
    theirs.LoadText(saved, "ZerivozaRedadedInputs");
    const DXmlReader::Range a = mine.FindRange("ZerivozaRedadedInputs");
    const DXmlReader::Range b = theirs.FindRange("ZerivozaRedadedInputs");
    struct Field {
        const char* element;
        const char* what;
    };
    const Field fields[] = {{"Folder", "the folders to index"},
                            {"FilenameFilters", "the filename filters"},
                            {"ExcludeFilters", "the exclude filters"},
                            {"BytesPerIndex", "the size per index (bytes)"}};
    std::string changes;
    for (const Field& f : fields) {
        std::string was = SavedValues(theirs, b, f.element);
        std::string is = SavedValues(mine, a, f.element);
        if (was == is) continue;
        if (!changes.empty()) changes += "; ";
        changes += std::string(f.what) + " differ: saved " + (was.empty() ? "none" : was) +
                   ", now " + (is.empty() ? "none" : is);
    }
    // Texts that differ only in blanks the reader trims still differ.
    if (changes.empty()) changes = "the saved inputs in " + path.str() + " differ from these";
    return changes;
}

DWString CZerivozaRedaded::LogFilePath(WendrakeApp* settings, const char16_t* name) {
    DWString file(name);
    if (settings != nullptr && settings->HavePrivateDir()) {
        DString folder = Utf8(settings->PrivateFolder());
        if (FileSystem::IsFolder(folder.c_str())) return settings->PrivateFile(file);
    }
    std::string folder = SystemInfo::DataFolder() + "wendrake";
    if (!FileSystem::IsFolder(folder.c_str())) FileSystem::MakeFolders(folder.c_str());
    std::string path = folder + FileSystem::kSeparator + Utf8(file).str();
    return DWString(path.c_str(), static_cast<int32_t>(path.size()));
}

int32_t CZerivozaRedaded::BuildIndex(int32_t i) {
    DDebugLogSection section("CHalynIndexer::BuildIndex", i);
    int32_t expected = 0;
    if (!Building.compare_exchange_strong(expected, 1)) return -1;

    CIndexTaskItem item;
    GetIndexNameAndPath(i, item.IndexName, item.IndexPath);
    item.AddAction("Create");
    item.AddAction("Add");
    DWString listName(ListFileNames.Get(i));
    item.FileListName = Utf8(listName);
    DString exclude = Utf8(ExcludeFilterText);
    exclude.ToLower();
    item.ExcludeFilters.SplitQuoted(exclude.c_str(), kFilterDelimiters, '"');

    CIndexTaskTable table;
    table.Items.Add(item);
    DWString taskPath(listName);
    ChangeExtension(taskPath, u"WendrakeTask");
    DString taskUtf8 = Utf8(taskPath);
    if (table.WriteToFile(taskUtf8.c_str()) != 0) {
        // The indexer would read no task, or worse an older one of the same
        // name: stop here and say which file could not be written.
        HaltOnUnwritten("ERROR: Could not write the task file ", taskUtf8);
        Building = 0;
        return -1;
    }

    std::string folder = SystemInfo::ExecutablePath();
    size_t slash = folder.find_last_of(FileSystem::kSeparator);
    folder.resize(slash == std::string::npos ? 0 : slash);
    Launcher.WorkingFolder.AssignFromUtf8(folder.c_str(), static_cast<int32_t>(folder.size()));
    Launcher.SetProgram(IndexerProgram.IsEmpty() ? DWString(u"wdIndexerW") : IndexerProgram);

    // Each path is quoted so that the indexer receives it as one argument
    // whatever it holds: blanks, quotes, "$" or "&" alike.
    std::string arguments = "/t " + CommandLine::Quote(taskUtf8.view());
    if (LogIndexer != 0) {
        DString logFile = Utf8(IndexerLogFile);
        if (logFile.IsEmpty()) {
            logFile = Utf8(LogFilePath(Settings, u"Wendrake_Halyn_Indexer.log"));
        }
        // The indexer goes on without a log it cannot open, and the job
        // would then say complete with the log that was asked for missing.
        FileSystem::OpenOptions options;
        options.write = true;
        options.creation = FileSystem::Creation::OpenAlways;
        const FileSystem::Handle probe = FileSystem::Open(logFile.c_str(), options);
        if (probe == FileSystem::kInvalidHandle) {
            Log("Aborting thread...");
            Failed = 1;
            ErrorText.Append("ERROR: The indexer's log ");
            ErrorText.Append(logFile);
            ErrorText.Append(" cannot be written, so index #");
            ErrorText.AppendInt(i);
            ErrorText.Append(" was not built\r\n\r\nIndexing halted");
            CancelRequested = 1;
            Building = 0;
            return -1;
        }
        FileSystem::Close(probe);
        arguments += " /log " + CommandLine::Quote(logFile.view());
    }
    if (IndexerThreads > 0) arguments += " /threads " + std::to_string(IndexerThreads.load());
    Log("Building index: ", item.IndexPath.c_str());
    DWString wideArguments(arguments.c_str(), static_cast<int32_t>(arguments.size()));
    LogWide(u"Command-line:   ", wideArguments.c_str());
    Launcher.Arguments = wideArguments;

    if (Launcher.Run(1) != 0) {
        // A program that never ran has built nothing, whatever ExitCode
        // still held from the previous index.
        Log("Aborting thread...");
        Failed = 1;
        ErrorText.Append("ERROR: The indexer could not be started for index #");
        ErrorText.AppendInt(i);
        ErrorText.Append("\r\n\r\n");
        ErrorText.Append(Launcher.ErrorText());
        ErrorText.Append("\r\n\r\nIndexing halted");
        CancelRequested = 1;
        Building = 0;
        return -1;
    }
    const int32_t code = Launcher.ExitCode;
    LogNumber("Indexer returned ", code);
    if (code == 0) {
        NextIndex = NextIndex + 1;
        if (SaveState() != 0) {
            // Without its state the job cannot keep what it built: a later
            // start would build this index again, or worse, resume a state
            // that says less than the disk holds. Stop while that is known.
            HaltOnUnwritten("ERROR: Could not save the job's state ",
                            Utf8(MakeOutputPath(u"_state.xml")));
        }
    } else {
        Log("Aborting thread...");
        Failed = 1;
        ErrorText.Append("ERROR: The indexer could not build index #");
        ErrorText.AppendInt(i);
        ErrorText.Append("\r\n\r\n");
        ErrorText.Append("Error code returned = ");
        ErrorText.AppendInt(code);
        ErrorText.Append("\r\n\r\n");
        ErrorText.Append("Indexing halted");
        CancelRequested = 1;
        Launcher.Close(0, 0);
    }
    Building = 0;
    return code == 0 ? 0 : -1;
}
void CZerivozaRedaded::RegisterIndexes() {
    NamedSection section("CZerivozaRedaded::RegisterIndexes");
    CIndexLibrary library;
    DString name, path;
    // Only the indexes built from this job's lists: one not yet built may
    // be a folder left by an earlier run over other lists (or a part-built
    // one), and a search must never return its files.
    const int32_t built = NextIndex < IndexCount ? NextIndex.load() : IndexCount.load();
    for (int32_t i = 0; i < built; ++i) {
        GetIndexNameAndPath(i, name, path);
        CIndexLibraryItem item;
        item.indexName = DWString(name);
        item.indexPath = DWString(path);
        if (library.findIndexByName(item.indexName) >= 0) continue;
        if (library.findIndexByPath(item.indexPath) >= 0) continue;
        library.addIndex(item);
    }
    DWString libraryPath = MakeOutputPath(u"_lib.ilb");
    if (library.save(libraryPath) != 0) {
        // The library is what makes the indexes searchable: without it the
        // job has not done what it promised.
        DString file = Utf8(libraryPath);
        Log("Could not write the index library ", file.c_str());
        if (!ErrorText.IsEmpty()) ErrorText.Append("\r\n\r\n");
        ErrorText.Append("ERROR: Could not write the index library ");
        ErrorText.Append(file);
        if (FileSystem::IsFolder(file.c_str())) ErrorText.Append(" (a folder is in its place)");
        Failed = 1;
        return;
    }
    if (Settings != nullptr) Settings->registerLibrary(libraryPath);
}
