/*
 * Tests drive the application settings object against file-backed registry hives and data folders,
 * all moved into a temporary folder by environment variables that the fixture sets before each
 * test and restores afterwards. Helpers write string values into the user or machine hive, read
 * back the stored library list, and build library files of named indexes on disk. Each test seeds
 * the hives first and then builds a fresh app object, so what was written before construction, or
 * before calls such as init or getLibrarySettings, is what the object sees. The tests cover
 * private folder resolution, setting lookup order, engine option parsing, library list merging and
 * saving, concurrent registration from forked processes, temporary file cleanup and the
 * per-application profile.
 */
#include "environment/WendrakeApp.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "environment/AppProfile.h"
#include "platform/Registry.h"
#include "tests/support/TempDir.h"

namespace {

// Converts to a UTF-8 std::string so results compare directly with std::string paths and literals
// in EXPECT_EQ.
std::string U(const DWString& wide) {
    return wide.ToUtf8().str();
}
DWString W(const std::string& utf8) {
    return DWString(utf8.c_str());
}

// Key paths for the settings, the index library list and the group policy values; the same key
// strings are used in both the user and the machine hive.
const char* const kSettings = "Software\\Wendrake Corp.\\Wendrake\\Settings";
const char* const kIndexes = "Software\\Wendrake Corp.\\Wendrake\\Indexes";
const char* const kPolicy = "Software\\Wendrake Corp.\\Wendrake\\Group Policy";

// Every folder and hive the settings object looks at lies in a fresh
// temporary folder.
class WendrakeAppTest : public ::testing::Test {
  protected:
    // All of this runs before any app object is built, so each test reads only the hive values it
    // writes itself. Only hives and tmp are created here; data and config start absent, and the
    // private-folder test relies on the app creating data/Wendrake itself.
    void SetUp() override {
        Set("WENDRAKE_USER_HIVE", dir.file("hives/user.reg"));
        Set("WENDRAKE_MACHINE_HIVE", dir.file("hives/machine.reg"));
        Set("XDG_DATA_HOME", dir.file("data"));
        Set("XDG_CONFIG_HOME", dir.file("config"));
        Set("TMPDIR", dir.file("tmp"));
        std::filesystem::create_directories(dir.file("hives"));
        std::filesystem::create_directories(dir.file("tmp"));
    }
    // Puts back every variable that Set changed, restoring its old value or unsetting it if it had
    // none, so later tests see the environment as it was.
    void TearDown() override {
        for (auto& [name, old] : saved_) {
            if (old.first)
                setenv(name.c_str(), old.second.c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    // The old value is recorded only on the first change of a name. A second Set keeps that
    // record, so TearDown restores the value from before the test and not an intermediate one.
    void Set(const std::string& name, const std::string& value) {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = {old != nullptr, old ? old : ""};
        }
        setenv(name.c_str(), value.c_str(), 1);
    }
    // These are the hive files the environment variables point at. Tests read them raw or remove
    // them.
    std::string userHive() const { return dir.file("hives/user.reg"); }
    std::string machineHive() const { return dir.file("hives/machine.reg"); }
    // Writes a string value into the current-user hive and fails the test if the write reports
    // failure.
    void user(const char* key, const char* name, const std::string& text) {
        ASSERT_TRUE(Registry::WriteString(Registry::Hive::CurrentUser, key, name, text));
    }
    void machine(const char* key, const char* name, const std::string& text) {
        ASSERT_TRUE(Registry::WriteString(Registry::Hive::LocalMachine, key, name, text));
    }
    // This is the raw LibraryList text in the user hive. Registration and saving fill it with
    // quoted paths joined by ", ", as the expectations further down show.
    std::string userList() {
        return Registry::Read(Registry::Hive::CurrentUser, kIndexes, "LibraryList").text;
    }
    // Builds a library file holding one index per name and returns its full path. Each index path
    // is made from the file and the name, so writeLibrary("private/ixlib.ilb", {"Mail"}) gives one
    // index Mail at indexes/private/ixlib.ilb/Mail. The parent folder is created because the
    // library is written into it.
    std::string writeLibrary(const std::string& file, const std::vector<std::string>& names) {
        CIndexLibrary library;
        for (const std::string& name : names) {
            CIndexLibraryItem item;
            item.indexName = W(name);
            item.indexPath = W(dir.file("indexes/" + file + "/" + name));
            library.addIndex(item);
        }
        std::filesystem::create_directories(std::filesystem::path(dir.file(file)).parent_path());
        library.write(W(dir.file(file)));
        return dir.file(file);
    }

    TempDir dir;

  private:
    // Maps each variable name to whether it was set before the test and what its old value was.
    std::map<std::string, std::pair<bool, std::string>> saved_;
};

// Returns the index names in the library's own order, as UTF-8.
std::vector<std::string> Names(const CIndexLibrary& library) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < library.getCount(); ++i) out.push_back(U(library.getItem(i).indexName));
    return out;
}

// Only the machine hive sets PrivateDir here. Its "%%AppData%%" expands to XDG_DATA_HOME, so the
// folder becomes data/Wendrake.
TEST_F(WendrakeAppTest, PrivateDirFromTheMachineHiveResolvesUnderLocalAppData) {
    machine(kSettings, "PrivateDir", "%%AppData%%/Wendrake");
    WendrakeApp app(u"ZerivozaRedaded");
    EXPECT_TRUE(app.HavePrivateDir());
    EXPECT_EQ(U(app.PrivateFolder()), dir.file("data") + "/Wendrake");
    // HavePrivateDir creates the folder. The emptiness check below shows that anything it writes
    // there to test the folder is removed again.
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("data/Wendrake")));
    EXPECT_EQ(U(app.PrivateFile(DWString(u"wdIndexerW.log"))),
              dir.file("data") + "/Wendrake/wdIndexerW.log");
    // Absolute names are returned unchanged instead of being joined to the private folder.
    EXPECT_EQ(U(app.PrivateFile(DWString(u"/abs/name.log"))), "/abs/name.log");
    // Nothing of the probe is left in the folder.
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("data/Wendrake")));
}

// The user Settings value wins over the Group Policy value, and policy is used when Settings has
// none. Single-percent names expand from the environment without regard to case, while unknown
// names, lone percent signs and "%%" stay as written.
TEST_F(WendrakeAppTest, PrivateDirPrecedenceAndExpansion) {
    struct Case {
        const char* userSettings;
        const char* policy;
        std::string expected;
    } cases[] = {
        {nullptr, "/policy/dir", "/policy/dir"},
        {"/settings/dir", "/policy/dir", "/settings/dir"},
        {"%HALYN_TEST_PART%/a %NO_SUCH_VAR% 100% %%", nullptr, "expanded/a %NO_SUCH_VAR% 100% %%"},
        {"%halyn_test_part%", nullptr, "expanded"},
        {"%%ProgFolder%%/shared", nullptr, ""},
    };
    Set("HALYN_TEST_PART", "expanded");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Removing the user hive gives each case an empty starting point. The policy value is
        // written into the user hive under the policy key.
        std::filesystem::remove(userHive());
        if (c.userSettings) user(kSettings, "PrivateDir", c.userSettings);
        if (c.policy) user(kPolicy, "PrivateDir", c.policy);
        WendrakeApp app(u"ZerivozaRedaded");
        app.HavePrivateDir();
        std::string expected = c.expected;
        if (expected.empty()) {
            std::string program = U(app.ProgramFolder());
            // "%%ProgFolder%%" resolves to the parent of the program folder, so the expected path
            // is worked out at run time. For example, program folder /x/build/bin gives
            // /x/build/shared.
            expected = program.substr(0, program.find_last_of('/')) + "/shared";
        }
        EXPECT_EQ(U(app.PrivateFolder()), expected);
    }
}

// PrivateDir points below a regular file, so the folder cannot be created. init then names the
// crash report by its bare file name, and it still fills in the application name and a
// 20-character build stamp.
TEST_F(WendrakeAppTest, AnUnwritablePrivateDirLeavesTheCrashReportBare) {
    std::string blocker = dir.write("blocker", "a file, not a folder");
    user(kSettings, "PrivateDir", blocker + "/private");
    WendrakeApp app(u"ZerivozaRedaded");
    app.init();
    EXPECT_STREQ(app.engine().CrashReport().reportPath, "wds_err.txt");
    EXPECT_STREQ(app.engine().CrashReport().applicationName, "ZerivozaRedaded");
    EXPECT_EQ(std::strlen(app.engine().CrashReport().buildDateTime), 20u);
    // The folder name is kept: later private files are named inside it.
    EXPECT_TRUE(app.HavePrivateDir());
    EXPECT_EQ(U(app.PrivateFile(DWString(u"ixlib.ilb"))), blocker + "/private/ixlib.ilb");

    // ReportError is expected to call the handler exactly once, with the bare report path. The
    // message must show that path on its own line, indented by four spaces.
    std::vector<std::string> reports;
    app.setErrorReportHandler([&](const DWString& message, const DWString& path) {
        reports.push_back(U(path));
        EXPECT_NE(U(message).find("\n    wds_err.txt\n"), std::string::npos);
    });
    EXPECT_TRUE(app.engine().ReportError());
    EXPECT_EQ(reports, (std::vector<std::string>{"wds_err.txt"}));
}

// Lookups try the user hive, then the machine hive, then the table default. Text does not satisfy
// a number lookup, so MaxWordLength comes from the machine DWORD 40 even though the user hive
// holds "99". A null application name falls back to "Wendrake".
TEST_F(WendrakeAppTest, SettingsComeFromTheUserThenTheMachineThenTheTable) {
    user(kSettings, "Alphabet", "user.abc");
    machine(kSettings, "Alphabet", "machine.abc");
    machine(kSettings, "NoiseWordList", "machine.dat");
    ASSERT_TRUE(Registry::WriteDword(Registry::Hive::CurrentUser, kSettings, "TitleSize", 120));
    user(kSettings, "MaxWordLength", "99");  // text does not count as a number
    ASSERT_TRUE(Registry::WriteDword(Registry::Hive::LocalMachine, kSettings, "MaxWordLength", 40));
    user(kSettings, "MacroChar", "  $x ");
    user(kSettings, "FuzzyChar", "");
    WendrakeApp app(nullptr);
    EXPECT_EQ(U(app.applicationName()), "Wendrake");

    struct TextCase {
        int32_t number;
        const char* expected;
    } texts[] = {{3, "user.abc"}, {4, "machine.dat"}, {19, "120"}, {61, "WendrakeSpider"},
                 {18, "="},       {12, "%"},          {500, ""}};
    for (const TextCase& c : texts)
        EXPECT_EQ(app.getSettingText(c.number, false), c.expected) << c.number;

    struct NumberCase {
        int32_t number;
        int32_t expected;
    } numbers[] = {{19, 120}, {6, 40}, {52, 65536}, {79, 3}, {51, 1}, {500, -1}};
    for (const NumberCase& c : numbers)
        EXPECT_EQ(app.getSettingNumber(c.number), c.expected) << c.number;

    // The '$' expected from "  $x " shows that leading spaces are skipped and only the first
    // character is kept.
    EXPECT_EQ(app.getSettingChar(11), '$');
    EXPECT_EQ(app.getSettingChar(16), ':');
    EXPECT_EQ(app.getSettingChar(9), '\0');

    // findSetting is static, so the table's section, name and default text can be checked without
    // an app object.
    EXPECT_STREQ(WendrakeApp::findSetting(20).section, "Settings");
    EXPECT_STREQ(WendrakeApp::findSetting(51).name, "FindDefaultLibraries");
    EXPECT_EQ(WendrakeApp::findSetting(2).defaultText,
              std::string("*.MOV *.MP3 *.SWF *.PSP *.BMP *.CHI *.CHM *.COM *.DLL *.EXE *.GIF "
                          "*.HLP *.IVI *.IVT *.IX *.JPEG *.JPG *.MSI *.NLS *.OBJ *.OCX *.PST "
                          "*.RMI *.SYS *.TIF *.TMP *.TTF *.VBX *.WAV *.WPG DRVSPACE.*"));
}

// Each case sets UnicodeFilterRanges and checks which of the 256 filter entries init turns on. The
// cases show that tokens are hexadecimal and split by commas or spaces, that "0x1F" and "+2" are
// accepted, and that values above 255, negative numbers, a bare "0x" and tokens with non-hex
// characters are dropped. For example, "ff,100 -1 zz 10" turns on only 16 and 255.
TEST_F(WendrakeAppTest, InitFillsTheEngineOptions) {
    struct Case {
        const char* ranges;
        std::vector<int> set;
    } cases[] = {
        {"0, 1, 2, 3F", {0, 1, 2, 63}},
        {"", {}},
        {"ff,100 -1 zz 10", {16, 255}},
        {"0x1F +2 0x 3g", {2, 31}},
    };
    user(kSettings, "PrivateDir", dir.file("private"));
    dir.write("private/stemming.dat", "rules");
    ASSERT_TRUE(Registry::WriteDword(Registry::Hive::CurrentUser, kSettings, "MaxWordLength", 12));
    user(kSettings, "XmlIgnoreTags", "script style");
    // Each round overwrites only the ranges value; every other setting written above stays in
    // place.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ranges);
        user(kSettings, "UnicodeFilterRanges", c.ranges);
        WendrakeApp app(u"ZerivozaRedaded");
        app.init();
        ASSERT_TRUE(app.engine().HasOptions());
        const EngineOptions& o = app.engine().Options();
        std::vector<int> set;
        for (int i = 0; i < 256; ++i) {
            if (o.unicodeFilterRanges[i]) set.push_back(i);
        }
        EXPECT_EQ(set, c.set);
        EXPECT_EQ(o.maxWordLength, 12);
        EXPECT_EQ(o.unicodeFilterFlags, 3);
        EXPECT_EQ(o.matchDigitChar, '=');
        EXPECT_STREQ(o.xmlIgnoreTags, "script style");
        EXPECT_STREQ(o.alphabetFile, "default.abc");
        // The stemming file found in the private folder comes back as a full path, while the
        // alphabet default stays a bare name.
        EXPECT_EQ(std::string(o.stemmingRulesFile), dir.file("private") + "/stemming.dat");
        EXPECT_STREQ(o.macros, "");  // found nowhere
    }
}

// This gathers the user LibraryList, the private ixlib.ilb found on disk, and policy
// SharedLibraries entries, which may be quoted or bare and are split by ';'. The garbage file and
// the upper-case path cannot be read, so they drop out of the paths, yet the first listed entry
// still becomes the default. The duplicate "other" is listed once.
TEST_F(WendrakeAppTest, LibrarySettingsGatherListDefaultsAndPolicy) {
    std::string privateDir = dir.file("private");
    user(kSettings, "PrivateDir", privateDir);
    std::string privateLib = writeLibrary("private/ixlib.ilb", {"Mail"});
    std::string other = writeLibrary("other/lib.ilb", {"Mail", "Notes"});
    std::string policy = writeLibrary("policy dir/p.ilb", {"Policy"});
    std::string garbage = dir.write("garbage.ilb", std::string("\0\1\2\3binary", 10));
    std::string upperPrivate = dir.file("PRIVATE/IXLIB.ILB");
    user(kIndexes, "LibraryList",
         "\"" + upperPrivate + "\", \"" + other + "\", \"" + garbage + "\"");
    machine(kPolicy, "SharedLibraries", "\"" + policy + "\";" + other);

    WendrakeApp app(u"ZerivozaRedaded");
    app.getLibrarySettings();
    // The upper-case private path is not readable here (this file system
    // tells case apart), so only the real one is listed, once.
    std::vector<std::string> listed;
    const DWStringList& paths = app.libraryManager().getLibraryPaths();
    for (int32_t i = 0; i < paths.Count(); ++i) listed.push_back(U(DWString(paths.Get(i))));
    EXPECT_EQ(listed, (std::vector<std::string>{other, policy}));
    EXPECT_EQ(U(app.libraryManager().getDefaultLibrary()), upperPrivate);
    EXPECT_EQ(Names(app.allIndexes()), (std::vector<std::string>{"Mail", "Notes", "Policy"}));

    // Without the case-twin in the list, the private library is found on disk.
    user(kIndexes, "LibraryList", "\"" + other + "\"");
    // Now the private library loads alongside "other", and the second index named Mail is renamed
    // "Mail #2".
    app.getLibrarySettings();
    EXPECT_EQ(Names(app.allIndexes()),
              (std::vector<std::string>{"Mail", "Mail #2", "Notes", "Policy"}));
    EXPECT_EQ(U(app.libraryManager().getDefaultLibrary()), other);

    // Saving writes the same ordered list (other, private, policy) into both hives, and the
    // default library into the user hive only.
    app.saveLibrarySettings();
    std::string expected = "\"" + other + "\", \"" + privateLib + "\", \"" + policy + "\"";
    EXPECT_EQ(userList(), expected);
    EXPECT_EQ(Registry::Read(Registry::Hive::LocalMachine, kIndexes, "LibraryList").text, expected);
    EXPECT_EQ(Registry::Read(Registry::Hive::CurrentUser, kIndexes, "DefaultLibrary").text, other);
}

// Two separate app objects register the same path. The list holds it once, the library file's
// bytes are unchanged, and the user hive file holds a single key section with exactly these two
// values.
TEST_F(WendrakeAppTest, RegisteringTwiceListsTheLibraryOnce) {
    std::string library = writeLibrary("out/case7_lib.ilb", {"case7000_index", "case7001_index"});
    std::string before = TempDir::read(library);
    for (int run = 0; run < 2; ++run) {
        WendrakeApp app(u"ZerivozaRedaded");
        EXPECT_EQ(app.registerLibrary(W(library)), 0);
    }
    EXPECT_EQ(userList(), "\"" + library + "\"");
    EXPECT_EQ(TempDir::read(library), before);
    EXPECT_EQ(TempDir::read(userHive()),
              "[software\\Wendrake Corp.\\Wendrake\\Indexes]\r\n"
              "\"LibraryList\"=\"\\\"" +
                  library +
                  "\\\"\"\r\n"
                  "\"DefaultLibrary\"=\"" +
                  library +
                  "\"\r\n"
                  "\r\n");
}

// Hives filled with non-registry bytes still give defaults, such as maxWordLength 32, and
// registration still succeeds. The user hive keeps its existing lines, rewritten with CRLF
// endings, and the readable "keep" value survives. The string lengths are given explicitly because
// the text contains NUL bytes.
TEST_F(WendrakeAppTest, GarbageHivesGiveDefaultsAndSurviveAWrite) {
    std::string junk(
        "\x89PNG\r\n\x1a\n\0\0[\xff\xfe]\n\"x\"=hex:zz\n[Software\\Mine]\n\"keep\"=dword:1\n", 56);
    dir.write("hives/user.reg", junk);
    dir.write("hives/machine.reg", std::string(4096, '\0'));
    std::string library = writeLibrary("lib.ilb", {"a"});
    WendrakeApp app(u"ZerivozaRedaded");
    app.init();
    EXPECT_EQ(app.engine().Options().maxWordLength, 32);
    EXPECT_EQ(app.registerLibrary(W(library)), 0);
    std::string text = TempDir::read(userHive());
    std::string expectedStart(
        "\x89PNG\r\n\x1a\r\n\0\0[\xff\xfe]\r\n\"x\"=hex:zz\r\n[Software\\Mine]\r\n"
        "\"keep\"=dword:1\r\n",
        60);
    EXPECT_EQ(text.substr(0, expectedStart.size()), expectedStart);
    EXPECT_EQ(userList(), "\"" + library + "\"");
    EXPECT_EQ(Registry::Read(Registry::Hive::CurrentUser, "Software\\Mine", "keep").number, 1u);
}

// Jobs in several processes registering at the same moment keep every entry.
TEST_F(WendrakeAppTest, ConcurrentRegistrationsKeepEveryLibrary) {
    // Four forked children each register 15 distinct libraries, 60 in all. Each registration uses
    // a fresh app object, so each one rereads the hive. Afterwards the list must hold exactly
    // those 60 paths, so an entry lost to a racing write would show up as a missing path.
    const int kChildren = 4;
    const int kRounds = 15;
    std::vector<std::string> libraries;
    for (int c = 0; c < kChildren; ++c) {
        for (int round = 0; round < kRounds; ++round) {
            libraries.push_back(writeLibrary(
                "job" + std::to_string(c) + "_" + std::to_string(round) + "/c_lib.ilb", {"i"}));
        }
    }
    std::vector<pid_t> children;
    for (int c = 0; c < kChildren; ++c) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int failures = 0;
            for (int round = 0; round < kRounds; ++round) {
                WendrakeApp app(u"ZerivozaRedaded");
                if (app.registerLibrary(W(libraries[c * kRounds + round])) != 0) ++failures;
            }
            // The child ends with _exit, returning its failure count as the status, so the
            // framework state it inherited does not run its exit handling twice. The parent
            // requires status 0 from every child.
            _exit(failures);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Both lists are sorted before comparing, because registration order across processes is not
    // fixed.
    WendrakeApp app(u"ZerivozaRedaded");
    app.getLibrarySettings();
    std::vector<std::string> listed;
    const DWStringList& paths = app.libraryManager().getLibraryPaths();
    for (int32_t i = 0; i < paths.Count(); ++i) listed.push_back(U(DWString(paths.Get(i))));
    std::sort(listed.begin(), listed.end());
    std::sort(libraries.begin(), libraries.end());
    EXPECT_EQ(listed, libraries);
}

// "now" is passed in so that file ages can be simulated. The first call leaves day-old files in
// place but stores its time as LastClean, and the second call, within a day of that, does nothing.
// After three days, ~~wdtmp1.html, CWebDataSource/~~page and Wendrake_Outlook/~~mail.msg are
// expected to go, while ~~wdtmp2.htm, keep.txt, other.html and the ~~folder directory stay.
TEST_F(WendrakeAppTest, OldTemporaryFilesAreCleanedOnceADay) {
    std::vector<std::string> files = {"tmp/~~wdtmp1.html",
                                      "tmp/~~wdtmp2.htm",
                                      "tmp/CWebDataSource/~~page",
                                      "tmp/Wendrake_Spider/keep.txt",
                                      "tmp/Wendrake_Outlook/~~mail.msg",
                                      "tmp/other.html"};
    for (const std::string& f : files) dir.write(f, "x");
    std::filesystem::create_directories(dir.file("tmp/Wendrake_Spider/~~folder"));
    auto present = [&] {
        std::vector<std::string> out;
        for (const std::string& f : files) {
            if (std::filesystem::exists(dir.file(f))) out.push_back(f);
        }
        return out;
    };
    int64_t now = std::time(nullptr);
    WendrakeApp app(u"ZerivozaRedaded");
    app.cleanOldTempFiles(now + 86400 + 60);  // a day old: kept
    EXPECT_EQ(present(), files);
    app.cleanOldTempFiles(now + 2 * 86400 + 30);  // within a day of the last clean: nothing
    EXPECT_EQ(present(), files);
    char hex[32];
    // LastClean holds the first call's time in lower-case hex without a prefix; for example,
    // 1700000000 is stored as "6553f100".
    std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(now + 86400 + 60));
    EXPECT_EQ(Registry::Read(Registry::Hive::CurrentUser, kSettings, "LastClean").text, hex);
    app.cleanOldTempFiles(now + 3 * 86400 + 120);  // three days old: removed
    EXPECT_EQ(present(),
              (std::vector<std::string>{"tmp/~~wdtmp2.htm", "tmp/Wendrake_Spider/keep.txt",
                                        "tmp/other.html"}));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("tmp/Wendrake_Spider/~~folder")));
}

// ProgramFolder is the folder of the running executable. ProgramFile joins relative names to it
// and passes absolute paths and URLs through unchanged.
TEST_F(WendrakeAppTest, ProgramFilesAndDataFiles) {
    WendrakeApp app(u"ZerivozaRedaded");
    std::string program = U(app.ProgramFolder());
    EXPECT_EQ(program, std::filesystem::canonical("/proc/self/exe").parent_path().string());
    EXPECT_EQ(U(app.ProgramFile(DWString(u"wdIndexerW"))), program + "/wdIndexerW");
    EXPECT_EQ(U(app.ProgramFile(DWString(u"/x/y"))), "/x/y");
    EXPECT_EQ(U(app.ProgramFile(DWString(u"http://h/x"))), "http://h/x");
    // No private folder: private names stay as given, data files come from the program folder.
    EXPECT_FALSE(app.HavePrivateDir());
    EXPECT_EQ(U(app.PrivateFile(DWString(u"wds_err.txt"))), "wds_err.txt");
    EXPECT_EQ(U(app.DataFile(DWString(u"fields.xml"))), program + "/fields.xml");

    user(kSettings, "PrivateDir", dir.file("priv"));
    WendrakeApp withPrivate(u"ZerivozaRedaded");
    // fields.xml is written after the object is built and is still found, so DataFile checks the
    // disk when it is called. It prefers the private copy and otherwise falls back to the program
    // folder, as macros.xml shows.
    dir.write("priv/fields.xml", "<x/>");
    EXPECT_EQ(U(withPrivate.DataFile(DWString(u"fields.xml"))), dir.file("priv") + "/fields.xml");
    EXPECT_EQ(U(withPrivate.DataFile(DWString(u"macros.xml"))), program + "/macros.xml");
}

// Profile sections become keys under the application's own key in the user hive. Section and entry
// names match without regard to case, strings are stored as UTF-8, and integers are stored as
// dword hex, so 250 becomes 000000fa.
TEST_F(WendrakeAppTest, TheProfileLivesUnderTheApplicationsKey) {
    AppProfile profile(u"Wendrake Corp.", u"ZerivozaRedaded");
    EXPECT_EQ(U(profile.GetProfileStringW(u"ZerivozaRedaded", u"CollectionName", u"dflt")), "dflt");
    EXPECT_EQ(profile.GetProfileIntW(u"ZerivozaRedaded", u"MegabytesPerIndex", 500), 500u);
    EXPECT_TRUE(profile.WriteProfileStringW(u"ZerivozaRedaded", u"CollectionName", u"caf\u00e9"));
    EXPECT_TRUE(profile.WriteProfileInt(u"ZerivozaRedaded", u"MegabytesPerIndex", 250));
    EXPECT_TRUE(profile.WriteProfileStringW(u"DirectoryBrowser", u"Select Output Folder", u"/o"));
    EXPECT_EQ(U(profile.GetProfileStringW(u"zerivozaredaded", u"collectionname")), "caf\u00e9");
    EXPECT_EQ(profile.GetProfileIntW(u"ZerivozaRedaded", u"MegabytesPerIndex", 1), 250u);
    // A value of the other type reads as missing.
    EXPECT_EQ(profile.GetProfileIntW(u"ZerivozaRedaded", u"CollectionName", 7), 7u);
    // A null value removes the entry, leaving the DirectoryBrowser section header with no values,
    // as the expected file text shows.
    EXPECT_TRUE(profile.WriteProfileStringW(u"DirectoryBrowser", u"Select Output Folder", nullptr));
    EXPECT_EQ(TempDir::read(userHive()),
              "[Software\\Wendrake Corp.\\ZerivozaRedaded\\ZerivozaRedaded]\r\n"
              "\"CollectionName\"=\"caf\xC3\xA9\"\r\n"
              "\"MegabytesPerIndex\"=dword:000000fa\r\n"
              "\r\n"
              "[Software\\Wendrake Corp.\\ZerivozaRedaded\\DirectoryBrowser]\r\n"
              "\r\n");
}

}  // namespace
