/*
 * Sets up the application at start: it finds the program folder and an optional private data
 * folder, registers a crash report with the engine, loads engine options and library lists, and
 * clears out stale temporary files. init runs these steps in a fixed order. Settings come from the
 * numbered kSettings table through getSettingText and getSettingNumber, which read a row's section
 * and name from the current-user hive, then the local-machine hive, and otherwise use the row's
 * default. All registry access goes through readHiveValue and writeHiveText, which use the hives
 * locked by registerLibrary while it runs and the plain registry calls otherwise. The program and
 * private folders are cached in members after first use.
 */
#include "environment/WendrakeApp.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include "foundation/DDebugLog.h"
#include "foundation/PathUtils.h"
#include "platform/FileSystem.h"
#include "platform/FolderReader.h"
#include "platform/SystemInfo.h"

namespace {

// Default text of setting 2, a space-separated list of name patterns.
const char* const kExcludeDefault =
    "*.MOV *.MP3 *.SWF *.PSP *.BMP *.CHI *.CHM *.COM *.DLL *.EXE *.GIF *.HLP *.IVI *.IVT *.IX "
    "*.JPEG *.JPG *.MSI *.NLS *.OBJ *.OCX *.PST *.RMI *.SYS *.TIF *.TMP *.TTF *.VBX *.WAV *.WPG "
    "DRVSPACE.*";

// Lookup scans from the first row, so the "Settings" rows 20 and 21 come
// before their "SearchResults" namesakes.
const WendrakeApp::Setting kSettings[] = {
    {1, "Settings", "DefaultIndexFolder", 0, ""},
    {2, "Settings", "DefaultExcludeFilters", 0, kExcludeDefault},
    {3, "Settings", "Alphabet", 0, "default.abc"},
    {4, "Settings", "NoiseWordList", 0, "noise.dat"},
    {5, "Settings", "IndexNumbers", 1, ""},
    {6, "Settings", "MaxWordLength", 32, ""},
    {7, "Settings", "BinaryFiles", 2, ""},
    {8, "Settings", "Hyphens", 3, ""},
    {9, "Settings", "PrivateDir", 0, ""},
    {10, "Settings", "NoWelcomeDlg", 0, ""},
    {11, "Settings", "MacroChar", 0, "@"},
    {12, "Settings", "FuzzyChar", 0, "%"},
    {13, "Settings", "StemmingChar", 0, "~"},
    {14, "Settings", "PhonicChar", 0, "#"},
    {15, "Settings", "SynonymChar", 0, "&"},
    {16, "Settings", "WeightChar", 0, ":"},
    {17, "Settings", "FieldFlags", 0, ""},
    {18, "Settings", "MatchDigitChar", 0, "="},
    {19, "Settings", "TitleSize", 80, ""},
    {20, "Settings", "PdfUseTitleAsName", 0, ""},
    {21, "Settings", "HtmlUseTitleAsName", 0, ""},
    {22, "Settings", "XmlIgnoreTags", 0, ""},
    {23, "Settings", "BooleanConnectors", 0, ""},
    {20, "SearchResults", "PdfUseTitleAsName", 0, ""},
    {21, "SearchResults", "HtmlUseTitleAsName", 0, ""},
    {24, "SearchResults", "ResultsFormat.HitCount", 1, ""},
    {25, "SearchResults", "ResultsFormat.Score", 1, ""},
    {26, "SearchResults", "ResultsFormat.Location", 1, ""},
    {27, "SearchResults", "ResultsFormat.ModificationDate", 1, ""},
    {28, "SearchResults", "ResultsFormat.ModificationTime", 0, ""},
    {29, "SearchResults", "ResultsFormat.Title", 1, ""},
    {30, "SearchResults", "ResultsFormat.Size", 1, ""},
    {31, "SearchResults", "ResultsFormat.Type", 0, ""},
    {32, "SearchResults", "ResultsFormat.IndexRetrievedFrom", 0, ""},
    {33, "SearchResults", "Sort", 16, ""},
    {34, "SearchResults", "VerticalSplit", 0, ""},
    {35, "SearchResults", "HtmlRemoveScripts", 1, ""},
    {36, "SearchResults", "SearchReportContext", 0, ""},
    {37, "SearchResults", "SearchReportFlags", 0, ""},
    {38, "SearchResults", "SearchReportsToKeep", 25, ""},
    {39, "SearchResults", "SearchReportCurrentIndex", 0, ""},
    {40, "SearchResults", "SearchResultsToKeep", 100, ""},
    {41, "SearchResults", "SearchResultsCurrentIndex", 0, ""},
    {42, "Settings", "MaxStoredFieldSize", 128, ""},
    {43, "SearchResults", "FindFirstHit", 1, ""},
    {44, "SearchResults", "LaunchPdfToView", 0, ""},
    {45, "Spider", "SpiderTimeoutSeconds", 600, ""},
    {46, "Spider", "SpiderTempFolder", 0, ""},
    {47, "Spider", "AllowBasicAuthentication", 0, ""},
    {48, "Spider", "AllowIntranetAutologon", 0, ""},
    {49, "Settings", "MaxOutlookAttachmentSize", 0, ""},
    {50, "SearchResults", "ShowCheckboxes", 0, ""},
    {51, "Indexes", "FindDefaultLibraries", 1, ""},
    {52, "Settings", "MaxWordsToRetrieve", 65536, ""},
    {53, "UserInterface", "DialogBoxFont", 0, "useDefault=1;name=Arial;decipoints=90"},
    {54, "UserInterface", "DialogBoxTextFont", 0, "useDefault=1;name=Courier New;decipoints=100"},
    {55, "Settings", "MaxDisplayedFileSize", 16777216, ""},
    {56, "Settings", "DisplayLongFilesAsReport", 0, ""},
    {57, "Settings", "DisplayLongFilesTruncated", 0, ""},
    {58, "Settings", "MaxMemToUseMB", 256, ""},
    {59, "SearchResults", "OpenFirstDoc", 0, ""},
    {60, "SearchResults", "ShowSynopsis", 1, ""},
    {61, "Spider", "UserAgent", 0, "WendrakeSpider"},
    {62, "Spider", "NoPasswordPrompt", 0, ""},
    {63, "Settings", "DialogFontSize", 0, ""},
    {64, "Settings", "SearchDialogAutoComplete", 1, ""},
    {65, "Settings", "ViewPdfAsText", 0, ""},
    {66, "SearchResults", "ResultsFormat.RowNumbers", 0, ""},
    {67, "SearchResults", "SearchResultsFont", 0, "useDefault=1;name=Arial;decipoints=100"},
    {68, "SearchResults", "ColumnOrder", 0, ""},
    {69, "SearchResults", "ColumnFit", 0, ""},
    {70, "SearchResults", "ResultsFormat.PhraseCount", 0, ""},
    {71, "SearchResults", "SynopsisBackgroundRGB", 15790320, ""},
    {72, "SearchResults", "SynopsisMaxContextBlocks", 3, ""},
    {73, "SearchResults", "SynopsisWordsOfContext", 10, ""},
    {74, "SearchResults", "ResultsFormat.HitsByWord", 0, ""},
    {75, "SearchResults", "ResultsFormat.ColumnWidths", 0, ""},
    {77, "Settings", "UnicodeFilterRanges", 0, ""},
    {78, "Settings", "UnicodeFilterBlockSize", 262144, ""},
    {79, "Settings", "UnicodeFilterFlags", 3, ""},
};

// findSetting returns this for a number with no row; its null section and name make getSettingText
// give empty text and getSettingNumber give -1.
const WendrakeApp::Setting kUnknownSetting = {0, nullptr, nullptr, 0, ""};

// Section read for values set by policy: the fallback for setting 9 in getSettingText, and the
// SharedLibraries list in getLibrarySettings.
const char* const kGroupPolicy = "Group Policy";

std::string Utf8(const DWString& wide) {
    return wide.ToUtf8().str();
}

// Only a regular file counts here; a folder, any other entry or a failed stat gives false.
bool FileExists(const DWString& path) {
    FileSystem::Status status;
    return FileSystem::Stat(Utf8(path).c_str(), status) == 0 &&
           status.type == FileSystem::EntryType::File;
}

// A folder and a name joined with the separator the folder already uses.
DWString Join(const DWString& folder, const DWString& name) {
    DWString out = folder;
    AddTrailingSeparator(out);
    out.Append(name.c_str());
    return out;
}

// Drops the last path component; the program folder's parent is where the shared UserData folder
// and the %%ProgFolder%% macro point.
DWString ParentFolder(const DWString& folder) {
    DString text = folder.ToUtf8();
    RemoveLastComponent(text);
    return DWString(text);
}

// Trailing slashes and backslashes are dropped, but never the last character, so "/" stays "/"
// while "/data//" becomes "/data".
std::string WithoutTrailingSeparator(std::string folder) {
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    return folder;
}

// Scanning resumes after the inserted text, so a replacement that contains the searched text is
// not replaced again and the loop ends.
void ReplaceAll(std::string& text, const std::string& find, const std::string& with) {
    size_t at = 0;
    while ((at = text.find(find, at)) != std::string::npos) {
        text.replace(at, find.size(), with);
        at += with.size();
    }
}

bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// %NAME% references replaced by the variable NAME (in upper case); unknown
// names, a lone "%" and "%%" stay as they are.
std::string ExpandEnvironment(const std::string& text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '%') {
            size_t end = i + 1;
            while (end < text.size() && IsNameChar(text[end])) ++end;
            // A reference needs at least one name character and a closing percent: "%home%/x"
            // looks up HOME, while "%%" and "%a-b%" are copied unchanged.
            if (end > i + 1 && end < text.size() && text[end] == '%') {
                std::string name = text.substr(i + 1, end - i - 1);
                for (char& c : name)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                // For an unset variable, only the opening percent is copied here; the rest of the
                // reference is copied on later passes.
                if (const char* value = std::getenv(name.c_str())) {
                    out += value;
                    i = end + 1;
                    continue;
                }
            }
        }
        out.push_back(text[i++]);
    }
    return out;
}

// A folder that exists or can be made one level deep, and in which a file
// can be created.
bool FolderIsUsable(const std::string& folder) {
    if (folder.empty()) return false;
    if (!FileSystem::IsFolder(folder.c_str()) && FileSystem::MakeFolder(folder.c_str()) != 0) {
        return false;
    }
    std::random_device random;
    // A random name keeps probes of the same folder by two processes from colliding.
    std::string probe = JoinPath(folder, "WendrakeTemp" + std::to_string(random()) + ".tmp");
    FileSystem::OpenOptions options;
    options.write = true;
    options.creation = FileSystem::Creation::CreateAlways;
    if (FileSystem::Exists(probe.c_str())) return true;  // a name in use: the folder holds files
    FileSystem::Handle handle = FileSystem::Open(probe.c_str(), options);
    if (handle == FileSystem::kInvalidHandle) return false;
    FileSystem::Close(handle);
    // The probe file is removed straight away, so only the folder itself remains as a lasting
    // change.
    FileSystem::Remove(probe.c_str());
    return true;
}

// "*" and "?" wildcards, ASCII case ignored.
bool Matches(const char* pattern, const char* name) {
    // Recursion over both strings: an empty pattern matches only an empty name, and "*" tries
    // every suffix, including the empty one, so "~~*" matches both "~~" and "~~abc".
    if (*pattern == '\0') return *name == '\0';
    if (*pattern == '*') {
        for (const char* n = name;; ++n) {
            if (Matches(pattern + 1, n)) return true;
            if (*n == '\0') return false;
        }
    }
    if (*name == '\0') return false;
    if (*pattern != '?' && std::tolower(static_cast<unsigned char>(*pattern)) !=
                               std::tolower(static_cast<unsigned char>(*name))) {
        return false;
    }
    return Matches(pattern + 1, name + 1);
}

// Adapter for the engine's plain-function callback: context is the object that setUpCrashReport
// passed to RegisterCrashReport.
void EngineReportCallback(void* context, const char* reportPath) {
    static_cast<WendrakeApp*>(context)->onErrorReport(reportPath);
}

}  // namespace

WendrakeApp::WendrakeApp(const char16_t* applicationName)
    : registryBaseKey_("software\\Wendrake Corp.\\Wendrake") {
    // A null or empty name falls back to the default name; the engine version is read once, here.
    if (applicationName == nullptr || applicationName[0] == 0) applicationName = u"Wendrake";
    applicationName_.Assign(applicationName);
    engine_.GetVersion(engineVersion_);
}

WendrakeApp::~WendrakeApp() = default;

void WendrakeApp::init() {
    // ProgramFolder runs first so the folder is cached before PrivateFile, ProgramFile and the
    // library lookups use it; cleanOldTempFiles is given the time in seconds.
    ProgramFolder();
    setUpCrashReport();
    setUpEngineOptions();
    getLibrarySettings();
    cleanOldTempFiles(SystemInfo::CurrentTimeMs() / 1000);
}

void WendrakeApp::setUpCrashReport() {
    CrashReportRecord record;
    // Zeroing the record leaves every text field not set below empty and terminated.
    std::memset(&record, 0, sizeof record);
    record.recordSize = CrashReportRecord::kSize;
    DString name = applicationName_.ToUtf8();
    EngineOptions::SetText(record.applicationName, sizeof record.applicationName, name.c_str());
    std::snprintf(record.buildDateTime, sizeof record.buildDateTime, "%s %s", __DATE__, __TIME__);
    // This platform's 8-bit code page is UTF-8.
    DString report = PrivateFile(DWString(u"wds_err.txt")).ToUtf8();
    // Without a private folder PrivateFile returns the bare name, so the report path is then
    // relative.
    EngineOptions::SetText(record.reportPath, sizeof record.reportPath, report.c_str());
    engine_.RegisterCrashReport(record, this, EngineReportCallback);
}

void WendrakeApp::setUpEngineOptions() {
    // The defaults are filled in first and then overwritten with what the engine holds, so fields
    // not set below keep the engine's values.
    EngineOptions o = EngineOptions::Defaults();
    engine_.GetOptions(o);

    struct DataFileField {
        const char16_t* name;
        char* field;
    } dataFiles[] = {
        {u"fileseg.xml", o.fileSegmentationRules}, {u"stemming.dat", o.stemmingRulesFile},
        {u"fields.xml", o.fieldDefinitions},       {u"thesaur.xml", o.thesaurus},
        {u"filetype.xml", o.fileTypeTable},        {u"macros.xml", o.macros},
    };
    // Each data file comes from the private folder when there is one and it holds the file,
    // otherwise from the program folder; when neither has it, the field gets empty text.
    for (const DataFileField& data : dataFiles) {
        DWString name(data.name);
        DWString found;
        if (HavePrivateDir() && FileExists(PrivateFile(name))) {
            found = PrivateFile(name);
        } else if (FileExists(ProgramFile(name))) {
            found = ProgramFile(name);
        }
        EngineOptions::SetText(data.field, 512, found.ToUtf8().c_str());
    }

    // Settings 3, 4, 22 and 23 and the numbers and characters below map one to one from table rows
    // onto engine option fields.
    EngineOptions::SetText(o.alphabetFile, sizeof o.alphabetFile, getSettingText(3, false).c_str());
    EngineOptions::SetText(o.noiseWordListFile, sizeof o.noiseWordListFile,
                           getSettingText(4, false).c_str());
    EngineOptions::SetText(o.xmlIgnoreTags, sizeof o.xmlIgnoreTags,
                           getSettingText(22, false).c_str());
    EngineOptions::SetText(o.booleanConnectors, sizeof o.booleanConnectors,
                           getSettingText(23, false).c_str());
    o.indexNumbers = getSettingNumber(5);
    o.maxWordLength = getSettingNumber(6);
    o.binaryFilesMode = getSettingNumber(7);
    o.hyphenMode = getSettingNumber(8);
    o.titleSize = getSettingNumber(19);
    o.fieldFlags = getSettingNumber(17);
    o.maxStoredFieldSize = getSettingNumber(42);
    o.maxWordsToRetrieve = getSettingNumber(52);
    o.unicodeFilterBlockSize = getSettingNumber(78);
    o.unicodeFilterFlags = getSettingNumber(79);
    // getSettingChar gives the first character after trimming, or '\0' when nothing is left.
    o.macroChar = getSettingChar(11);
    o.fuzzyChar = getSettingChar(12);
    o.stemmingChar = getSettingChar(13);
    o.phonicChar = getSettingChar(14);
    o.synonymChar = getSettingChar(15);
    o.weightChar = getSettingChar(16);
    o.matchDigitChar = getSettingChar(18);

    // All block flags are cleared before the list sets them, so any block not listed is off.
    std::memset(o.unicodeFilterRanges, 0, sizeof o.unicodeFilterRanges);
    DStringList ranges;
    ranges.SplitQuoted(getSettingText(77, false).c_str(), kCommaListDelimiters);
    for (int32_t i = 0; i < ranges.Count(); ++i) {
        std::string_view token(ranges.Get(i));
        // Hexadecimal block numbers, with "+" or "0x" before them or not.
        if (!token.empty() && token[0] == '+') token.remove_prefix(1);
        if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X'))
            token.remove_prefix(2);
        unsigned n = 0;
        auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), n, 16);
        // "+0x1F" becomes "1F" and sets block 31; a bare "0x" keeps its prefix, parses only the 0
        // and is skipped because the x is left over; empty tokens and tokens that are not
        // hexadecimal are skipped as well.
        if (token.empty() || error != std::errc() || end != token.data() + token.size()) continue;
        // Block numbers above 255 are ignored.
        if (n <= 255) o.unicodeFilterRanges[n] = 1;
    }
    engine_.SetOptions(o);
}

const DWString& WendrakeApp::ProgramFolder() {
    // Computed once: the executable path up to its last slash or backslash; a path with neither is
    // kept whole.
    if (programFolder_.IsEmpty()) {
        std::string exe = SystemInfo::ExecutablePath();
        size_t last = exe.find_last_of("/\\");
        if (last != std::string::npos) exe.erase(last);
        programFolder_.AssignFromUtf8(exe.c_str(), static_cast<int32_t>(exe.size()));
    }
    return programFolder_;
}

DWString WendrakeApp::ProgramFile(const DWString& name) {
    // Absolute names are returned unchanged; relative ones are placed in the program folder.
    if (!IsRelative(name.c_str())) return name;
    return Join(ProgramFolder(), name);
}

bool WendrakeApp::HavePrivateDir() {
    if (!privateFolder_.IsEmpty()) return true;
    // Setting 9 can also come from the policy section when the user and machine keys hold nothing.
    std::string folder = getSettingText(9, true).str();
    if (folder.empty()) return false;
    if (folder.find('%') != std::string::npos) {
        Log("WendrakeApp::HavePrivateDir -- expanding environment variables and macros");
        // %%AppData%% becomes the user data folder, created on the spot if it is missing; when
        // that folder is empty or cannot be made, the config folder is used instead.
        if (folder.find("%%AppData%%") != std::string::npos) {
            std::string appData = WithoutTrailingSeparator(SystemInfo::DataFolder());
            if (appData.empty() || (!FileSystem::IsFolder(appData.c_str()) &&
                                    FileSystem::MakeFolders(appData.c_str()) != 0)) {
                appData = WithoutTrailingSeparator(SystemInfo::ConfigFolder());
            }
            ReplaceAll(folder, "%%AppData%%", appData);
        }
        if (folder.find("%%ProgFolder%%") != std::string::npos) {
            // %%ProgFolder%% names the parent of the folder that holds the executable.
            ReplaceAll(folder, "%%ProgFolder%%", Utf8(ParentFolder(ProgramFolder())));
        }
        // Any remaining %NAME% references are filled in from the environment.
        if (folder.find('%') != std::string::npos) folder = ExpandEnvironment(folder);
        Log("WendrakeApp::HavePrivateDir, result =", folder.c_str());
    }
    privateFolder_.AssignFromUtf8(folder.c_str(), static_cast<int32_t>(folder.size()));
    // Usable means the folder exists or can be made, and a file can be created in it.
    return FolderIsUsable(folder);
}

DWString WendrakeApp::PrivateFile(const DWString& name) {
    // Absolute names, and every name when there is no private folder, are returned unchanged.
    if (!IsRelative(name.c_str()) || !HavePrivateDir()) return name;
    return Join(privateFolder_, name);
}

DWString WendrakeApp::DataFile(const DWString& name) {
    DWString inPrivate = PrivateFile(name);
    // The private copy wins only when it exists; otherwise the program folder's path is returned
    // whether or not that file exists.
    if (HavePrivateDir() && FileExists(inPrivate)) return inPrivate;
    return ProgramFile(name);
}

void WendrakeApp::getLibrarySettings() {
    DDebugLogSection section("WendrakeApp::getLibrarySettings", 0);
    DStringList list;
    // The stored list and default are read first; libraries found on disk and those from policy
    // are then appended after them.
    readList("Indexes", "LibraryList", list);
    DString defaultLibrary;
    readText("Indexes", "DefaultLibrary", defaultLibrary);

    DWStringList paths;
    for (int32_t i = 0; i < list.Count(); ++i) paths.Add(DWString(list.Get(i)));

    DWString home = ProgramFile(DWString(u"ixlib.ilb"));
    DWString sharedHome =
        Join(Join(ParentFolder(ProgramFolder()), DWString(u"UserData")), DWString(u"ixlib.ilb"));
    DWString privateLib = PrivateFile(DWString(u"ixlib.ilb"));
    Log("HomeLib:   ", Utf8(home).c_str());
    Log("SharedHome:", Utf8(sharedHome).c_str());
    Log("PrivateLib:", Utf8(privateLib).c_str());

    // Setting 51, on by default, appends each of the three libraries that exists as a file and is
    // not already listed (compared without case), in the order private, home, shared.
    if (getSettingNumber(51) != 0) {
        for (const DWString* candidate : {&privateLib, &home, &sharedHome}) {
            // Without a private folder the private library is a bare name;
            // one found in whatever the current folder is must not be kept in
            // the user's list for good.
            if (IsRelative(candidate->c_str())) continue;
            if (FileExists(*candidate) && paths.IndexOfNoCase(candidate->c_str()) < 0) {
                paths.Add(*candidate);
            }
        }
    }

    std::string policyKey = sectionKey(kGroupPolicy);
    // Machine policy is read before user policy; entries are split on semicolons, commas and
    // spaces, and a path already listed, in any case, is skipped.
    for (Registry::Hive hive : {Registry::Hive::LocalMachine, Registry::Hive::CurrentUser}) {
        Registry::Value shared = readHiveValue(hive, policyKey, "SharedLibraries");
        if (shared.type != Registry::Type::String || shared.text.empty()) continue;
        DStringList tokens;
        tokens.SplitQuoted(shared.text.c_str(), ";, ");
        for (int32_t i = 0; i < tokens.Count(); ++i) {
            DWString path(tokens.Get(i));
            if (paths.IndexOfNoCase(path.c_str()) < 0) paths.Add(path);
        }
    }

    DWString defaultPath(defaultLibrary);
    // With no stored default, the first listed library becomes the default; with no libraries it
    // stays empty.
    if (defaultPath.IsEmpty() && paths.Count() > 0) defaultPath = DWString(paths.Get(0));

    // The manager is cleared and refilled and allIndexes_ rebuilt from it, so a second call
    // replaces the earlier state rather than adding to it.
    libraryManager_.clear();
    libraryManager_.setLibraries(paths, defaultPath);
    libraryManager_.getAllIndexes(allIndexes_, false);
}

void WendrakeApp::saveLibrarySettings() {
    DStringList list;
    const DWStringList& paths = libraryManager_.getLibraryPaths();
    // Written as one list quoted with '"' so that readList can split it again.
    for (int32_t i = 0; i < paths.Count(); ++i) list.Add(DWString(paths.Get(i)).ToUtf8());
    writeList("Indexes", "LibraryList", list);
    writeText("Indexes", "DefaultLibrary", libraryManager_.getDefaultLibrary().ToUtf8().c_str());
}

int WendrakeApp::registerLibrary(const DWString& libraryPath) {
    // Comparing both hive paths shows whether the hives share one store; when they do, the machine
    // hive is not locked on its own and its reads and writes go through the user lock.
    std::string userPath = Registry::HivePath(Registry::Hive::CurrentUser);
    std::string machinePath = Registry::HivePath(Registry::Hive::LocalMachine);
    bool ok = Registry::Update(userPath, [&](Registry& user) {
        // Locked in the same order by every process (user, then machine), so
        // two registrations cannot wait for each other.
        Registry machine(machinePath);
        bool machineLocked = machinePath != userPath && machine.Lock() && machine.Load();
        lockedUser_ = &user;
        lockedMachine_ = machineLocked ? &machine : nullptr;
        // Settings are read again under the lock, so libraries that another process added since
        // start-up are kept when the list is written back.
        getLibrarySettings();
        libraryManager_.addLibrary(libraryPath);
        saveLibrarySettings();
        // The pointers are cleared before the locks end, so later reads and writes go straight to
        // the registry.
        lockedUser_ = nullptr;
        lockedMachine_ = nullptr;
        if (machineLocked && machine.Changed()) machine.Save();
        machine.Unlock();
        return true;
    });
    // 0 when the update succeeded, -1 otherwise.
    return ok ? 0 : -1;
}

void WendrakeApp::onErrorReport(const char* reportPath) {
    // With no handler set the report is dropped; a null path becomes empty text.
    if (!errorReportHandler_) return;
    DWString path(reportPath ? reportPath : "");
    errorReportHandler_(errorReportMessage(path), path);
}

DWString WendrakeApp::errorReportMessage(const DWString& reportPath) {
    DWString text(
        u"An error has occurred and this application will exit.\n\n"
        u"An error report has been created at:\n\n    ");
    text.Append(reportPath.c_str());
    text.Append(u"\n\nPlease send this file to Wendrake Corp. technical support.");
    return text;
}

// The section key is the base key, a backslash and the section name, such as base\Settings.
std::string WendrakeApp::sectionKey(const char* section) const {
    return registryBaseKey_.str() + "\\" + section;
}

Registry::Value WendrakeApp::readHiveValue(Registry::Hive hive, const std::string& key,
                                           const char* name) {
    // A hive locked by registerLibrary is read from its locked copy, so values written earlier in
    // the same update are seen.
    Registry* locked = hive == Registry::Hive::CurrentUser ? lockedUser_ : lockedMachine_;
    if (locked) return locked->Get(key, name);
    // When the machine hive maps to the same store as the locked user hive, it is read through the
    // user lock.
    if (hive == Registry::Hive::LocalMachine && lockedUser_ &&
        Registry::HivePath(hive) == lockedUser_->Path()) {
        return lockedUser_->Get(key, name);
    }
    return Registry::Read(hive, key, name);
}

void WendrakeApp::writeHiveText(Registry::Hive hive, const std::string& key, const char* name,
                                const char* text) {
    Registry* locked = hive == Registry::Hive::CurrentUser ? lockedUser_ : lockedMachine_;
    if (locked == nullptr && hive == Registry::Hive::LocalMachine && lockedUser_ &&
        Registry::HivePath(hive) == lockedUser_->Path()) {
        locked = lockedUser_;
    }
    if (locked) {
        // A null text is stored as empty text.
        locked->SetString(key, name, text ? text : "");
        return;
    }
    // While the user hive is locked, the machine hive it could not lock is
    // left alone rather than waited for.
    if (lockedUser_) return;
    Registry::WriteString(hive, key, name, text ? text : "");
}

int WendrakeApp::readText(const char* section, const char* name, DString& out) {
    std::string key = sectionKey(section);
    // The current user's value wins over the machine's; a number is returned as its decimal text,
    // and -1 means neither hive holds a string or a number.
    for (Registry::Hive hive : {Registry::Hive::CurrentUser, Registry::Hive::LocalMachine}) {
        Registry::Value value = readHiveValue(hive, key, name);
        if (value.type == Registry::Type::String) {
            out = DString(value.text);
            return 0;
        }
        if (value.type == Registry::Type::Dword) {
            out = DString(std::to_string(value.number));
            return 0;
        }
    }
    return -1;
}

int WendrakeApp::readNumber(const char* section, const char* name, int32_t& out) {
    std::string key = sectionKey(section);
    for (Registry::Hive hive : {Registry::Hive::CurrentUser, Registry::Hive::LocalMachine}) {
        Registry::Value value = readHiveValue(hive, key, name);
        // Only a number counts; a string value under the name is passed over, so getSettingNumber
        // then falls back to the row's default.
        if (value.type == Registry::Type::Dword) {
            out = static_cast<int32_t>(value.number);
            return 0;
        }
    }
    return -1;
}

void WendrakeApp::writeText(const char* section, const char* name, const char* text) {
    std::string key = sectionKey(section);
    // Each value is written to both the current-user hive and the local-machine hive.
    writeHiveText(Registry::Hive::CurrentUser, key, name, text);
    writeHiveText(Registry::Hive::LocalMachine, key, name, text);
}

void WendrakeApp::readList(const char* section, const char* name, DStringList& out) {
    DString text;
    // A missing value leaves out untouched.
    if (readText(section, name, text) != 0) return;
    out.SplitQuoted(text.c_str(), kCommaListDelimiters);
}

void WendrakeApp::writeList(const char* section, const char* name, const DStringList& list) {
    DString text;
    list.Join(text, ", ", '"');
    writeText(section, name, text.c_str());
}

std::span<const WendrakeApp::Setting> WendrakeApp::settingsTable() {
    return kSettings;
}

const WendrakeApp::Setting& WendrakeApp::findSetting(int32_t number) {
    // Scans in table order and returns the first row with the number.
    for (const Setting& row : kSettings) {
        if (row.number == number) return row;
    }
    return kUnknownSetting;
}

DString WendrakeApp::getSettingText(int32_t number, bool groupPolicy) {
    const Setting& row = findSetting(number);
    if (row.section != nullptr) {
        DString value;
        // An empty stored value counts as absent and falls through to the policy section or to the
        // default.
        if (readText(row.section, row.name, value) == 0 && !value.IsEmpty()) return value;
        if (groupPolicy && readText(kGroupPolicy, row.name, value) == 0 && !value.IsEmpty()) {
            return value;
        }
    }
    // For an unknown number this is the empty text of kUnknownSetting.
    return DString(row.defaultText);
}

int32_t WendrakeApp::getSettingNumber(int32_t number) {
    const Setting& row = findSetting(number);
    // -1 for a number with no row in the table.
    if (row.section == nullptr || row.name == nullptr) return -1;
    int32_t value = 0;
    if (readNumber(row.section, row.name, value) == 0) return value;
    return row.defaultNumber;
}

char WendrakeApp::getSettingChar(int32_t number) {
    DString text = getSettingText(number, false);
    text.Trim();
    return text.IsEmpty() ? '\0' : text[0];
}

void WendrakeApp::cleanOldTempFiles(int64_t now) {
    const int64_t kDay = 86400;
    DString last;
    if (readText("Settings", "LastClean", last) == 0) {
        // LastClean holds seconds in hexadecimal; with now = 200000 and a stored 150000, 150000 >
        // 113600, so the clean is skipped as already done within the last day.
        int64_t lastClean = std::strtoll(last.c_str(), nullptr, 16);
        if (lastClean > now - kDay) return;
    }
    char hex[32];
    std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(now));
    // The time is recorded before any cleaning, so a clean that stops part way is not retried
    // within the day.
    writeText("Settings", "LastClean", hex);

    const std::string temp = SystemInfo::TempFolder();
    struct Pattern {
        const char* folder;
        const char* name;
    } patterns[] = {
        {"CWebDataSource", "~~*.*"},
        {"Wendrake_Spider", "~~*.*"},
        {"", "~~wdtmp*.html"},
        {"Wendrake_Outlook", "~~*.*"},
    };
    for (const Pattern& pattern : patterns) {
        // An empty folder entry means the temporary folder itself.
        const std::string folder = *pattern.folder ? JoinPath(temp, pattern.folder) : temp;
        FolderReader reader;
        // A folder that cannot be opened, such as one never created, is skipped.
        if (reader.Open(folder.c_str()) != 0) continue;
        FolderEntry entry;
        while (reader.Next(entry)) {
            if (entry.type != FileSystem::EntryType::File) continue;
            // "*.*" matches every name, with or without a dot.
            std::string wanted = pattern.name;
            if (wanted.size() >= 3 && wanted.compare(wanted.size() - 3, 3, "*.*") == 0) {
                // "~~*.*" becomes "~~*"; otherwise Matches would require a dot in the name.
                wanted.erase(wanted.size() - 2);
            }
            if (!Matches(wanted.c_str(), entry.name.c_str())) continue;
            const std::string full = JoinPath(folder, entry.name);
            if (full.find(std::string(1, FileSystem::kSeparator) + "~~") == std::string::npos)
                continue;
            // A file is removed only when it was last accessed more than two days (172800 seconds)
            // ago; an access time of 0 keeps it.
            if (entry.accessed != 0 && entry.accessed < now - 2 * kDay) {
                FileSystem::Remove(full.c_str());
            }
        }
    }
}
