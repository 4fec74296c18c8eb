/*
 * Exercises a Registry that parses text in the registry-export format, answers typed lookups,
 * edits single values while giving every untouched line back byte for byte, and keeps hive files
 * whose paths come from environment variables. The parse tests build a Registry with an empty
 * path, feed it text through Parse, and check Get, KeyExists, Text and Changed. The hive tests
 * point the hive variables at a temporary folder through ScopedEnv and go through the static Read,
 * WriteString, WriteDword, Delete and Update, which reload the file around each call. Environment
 * variables are shared by the whole process, so each ScopedEnv must outlive every call that
 * depends on it.
 */
#include "platform/Registry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

using Type = Registry::Type;
using namespace std::string_literals;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
  public:
    // Records the old value before changing anything, so that the destructor can put it back; a
    // null value unsets the variable, which is how the tests force the fallbacks.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        hadOld_ = old != nullptr;
        // The pointer from getenv may not stay valid after the setenv below, so its text is copied
        // now.
        if (hadOld_) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // hadOld_ is set only when getenv returned non-null, so a variable that was set but empty
    // comes back empty instead of being removed.
    ~ScopedEnv() {
        if (hadOld_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    // Only the pointer is kept, so the name's storage must outlive this object; every caller here
    // passes a string literal.
    const char* name_;
    bool hadOld_ = false;
    std::string old_;
};

// A hand-edited hive holding well-formed values, malformed ones, a comment, a line with no
// meaning, a header with a root prefix, a second header differing only in case, a name repeated in
// another case and a deletion key. The parse tests read it, expect edits to touch only the lines
// named, and expect Text() to return it unchanged. The %% pairs are plain characters, since this
// is no format string.
const char* const kHandEdited =
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "; a comment someone left\r\n"
    "[HKEY_CURRENT_USER\\Software\\Wendrake Corp.\\Wendrake\\Settings]\r\n"
    "\"PrivateDir\"=\"%%AppData%%\\\\Wendrake\"\r\n"
    "\"TitleSize\"=dword:00000050\r\n"
    "\"Quoted\"=\"say \\\"hi\\\"\"\r\n"
    "@=\"the default\"\r\n"
    "\"Binary\"=hex:01,02,03,\\\r\n"
    "  04,05\r\n"
    "\"Multi\"=hex(7):61,00,00,00,00,00\r\n"
    "\"Wide\"=hex(1):41,00,0a,00,42,00,00,00\r\n"
    "\"Four\"=hex(4):0a,01,00,00\r\n"
    "\"BadDword\"=dword:xyz\r\n"
    "\"LongDword\"=dword:123456789\r\n"
    "\"Unclosed\"=\"no end\r\n"
    "\"Spaced\" = \"around equals\"\r\n"
    "this line means nothing\r\n"
    "\"Bytes\"=\"caf\xE9 \xFF\xFE\"\r\n"
    "\r\n"
    "[software\\wendrake corp.\\WENDRAKE\\Indexes]\r\n"
    "\"LibraryList\"=\"\\\"/a/one.ilb\\\"\"\r\n"
    "\"librarylist\"=\"\\\"/a/two.ilb\\\"\"\r\n"
    "\r\n"
    "[-Software\\Deleted]\r\n"
    "\"Gone\"=\"x\"\r\n";

// One expected lookup; text is compared only for String and number only for Dword, as the loop
// below shows.
struct ReadCase {
    const char* key;
    const char* name;
    Type type;
    const char* text;
    uint32_t number;
};

// From these cases, key and value names match regardless of case, a key tolerates leading and
// trailing backslashes, and the HKEY_CURRENT_USER prefix in a header is dropped. hex(4) bytes
// 0a,01,00,00 read little-endian give 0x10a, and hex(1) decodes as text. A nine-digit dword is
// Other. Of two lines with the same name, the later one wins, so LibraryList reads two.ilb.
TEST(RegistryParse, ReadsEveryValueItUnderstandsAndReportsTheRestAsOther) {
    // An empty path: this Registry only parses text in memory.
    Registry r("");
    r.Parse(kHandEdited);
    const std::string settings = "Software\\Wendrake Corp.\\Wendrake\\Settings";
    const ReadCase cases[] = {
        {"Software\\Wendrake Corp.\\Wendrake\\Settings", "PrivateDir", Type::String,
         "%%AppData%%\\Wendrake", 0},
        {"SOFTWARE\\WENDRAKE CORP.\\WENDRAKE\\SETTINGS", "privatedir", Type::String,
         "%%AppData%%\\Wendrake", 0},
        {"\\Software\\Wendrake Corp.\\Wendrake\\Settings\\", "TitleSize", Type::Dword, "", 80},
        {settings.c_str(), "Quoted", Type::String, "say \"hi\"", 0},
        {settings.c_str(), "", Type::String, "the default", 0},
        {settings.c_str(), "Binary", Type::Other, "", 0},
        {settings.c_str(), "Multi", Type::Other, "", 0},
        {settings.c_str(), "Wide", Type::String, "A\nB", 0},
        {settings.c_str(), "Four", Type::Dword, "", 0x10a},
        {settings.c_str(), "BadDword", Type::Other, "", 0},
        {settings.c_str(), "LongDword", Type::Other, "", 0},
        {settings.c_str(), "Unclosed", Type::Other, "", 0},
        {settings.c_str(), "Spaced", Type::String, "around equals", 0},
        {settings.c_str(), "Bytes", Type::String, "caf\xE9 \xFF\xFE", 0},
        {settings.c_str(), "Missing", Type::Missing, "", 0},
        {"Software\\Wendrake Corp.\\Wendrake\\Indexes", "LibraryList", Type::String,
         "\"/a/two.ilb\"", 0},
        {"Software\\Deleted", "Gone", Type::Missing, "", 0},
        {"-Software\\Deleted", "Gone", Type::Missing, "", 0},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " / " + c.name);
        // The "Missing" name is absent from the section, so Get answers Type::Missing rather than
        // failing.
        Registry::Value v = r.Get(c.key, c.name);
        EXPECT_EQ(v.type, c.type);
        if (c.type == Type::String) {
            EXPECT_EQ(v.text, c.text);
        }
        if (c.type == Type::Dword) {
            EXPECT_EQ(v.number, c.number);
        }
    }
    // The lowercase header still counts as the same key.
    EXPECT_TRUE(r.KeyExists("software\\wendrake corp.\\wendrake\\indexes"));
    // A header starting with '-' deletes a key, so neither spelling of it becomes a key, and its
    // "Gone" line is never read.
    EXPECT_FALSE(r.KeyExists("Software\\Deleted"));
}

// Parsing alone must not rewrite anything: Text() equals the input and Changed() stays false.
TEST(RegistryParse, KeepsEveryLineVerbatimWhenUnchanged) {
    Registry r("");
    r.Parse(kHandEdited);
    EXPECT_EQ(r.Text(), kHandEdited);
    EXPECT_FALSE(r.Changed());

    // Binary garbage, a UTF-8 byte order mark and lines ending in LF alone.
    std::string garbage = "\xEF\xBB\xBF\x01\x02\x00[\xff\n\"a\"=\n[K]\n\"v\"=\"1\"\n\x80\x81"s;
    // Parse on the same object replaces everything read before, since the expected text below
    // holds nothing of the first hive.
    r.Parse(garbage);
    EXPECT_EQ(r.Get("K", "v").text, "1");
    // Every line ending becomes CR LF, including one added after the last line, which had none:
    // "\x80\x81" comes back as "\x80\x81\r\n". The byte order mark, the NUL and the broken header
    // stay as they were.
    std::string expected =
        "\xEF\xBB\xBF\x01\x02\x00[\xff\r\n\"a\"=\r\n[K]\r\n\"v\"=\"1\"\r\n\x80\x81\r\n"s;
    EXPECT_EQ(r.Text(), expected);
}

TEST(RegistryParse, ChangesOnlyTheValuesItIsAskedTo) {
    Registry r("");
    r.Parse(kHandEdited);
    const std::string settings = "software\\wendrake corp.\\wendrake\\settings";
    // The existing line is rewritten in place and keeps its own spelling, TitleSize; 100 is
    // written as eight hex digits, 00000064.
    EXPECT_TRUE(r.SetDword(settings, "titlesize", 100));
    // Binary spanned two lines through a trailing backslash; both are replaced by a single string
    // line.
    EXPECT_TRUE(r.SetString(settings, "Binary", "now text"));        // replaces all its lines
    // A new value goes after the section's last line and before the blank line separating it from
    // the next section; the backslash and the quotes are escaped in the file.
    EXPECT_TRUE(r.SetString(settings, "New", "back\\slash \"q\""));  // added before the blank line
    // Of the two lines with this name, only the later one is rewritten, the same line that Get
    // reads.
    EXPECT_TRUE(
        r.SetString("Software\\Wendrake Corp.\\Wendrake\\Indexes", "LibraryList", "\"/b\""));
    // A new key is appended at the end after a blank line; text holding a line break is stored as
    // hex(1), UTF-16LE with a closing NUL unit.
    EXPECT_TRUE(r.SetString("Software\\Other", "Lines", "one\r\ntwo"));
    EXPECT_TRUE(r.SetDword("Software\\Other", "Zero", 0));
    // A second delete of the same value finds nothing and returns false.
    EXPECT_TRUE(r.DeleteValue(settings, "Quoted"));
    EXPECT_FALSE(r.DeleteValue(settings, "Quoted"));
    EXPECT_TRUE(r.Changed());

    const std::string expected =
        "Windows Registry Editor Version 5.00\r\n"
        "\r\n"
        "; a comment someone left\r\n"
        "[HKEY_CURRENT_USER\\Software\\Wendrake Corp.\\Wendrake\\Settings]\r\n"
        "\"PrivateDir\"=\"%%AppData%%\\\\Wendrake\"\r\n"
        "\"TitleSize\"=dword:00000064\r\n"
        "@=\"the default\"\r\n"
        "\"Binary\"=\"now text\"\r\n"
        "\"Multi\"=hex(7):61,00,00,00,00,00\r\n"
        "\"Wide\"=hex(1):41,00,0a,00,42,00,00,00\r\n"
        "\"Four\"=hex(4):0a,01,00,00\r\n"
        "\"BadDword\"=dword:xyz\r\n"
        "\"LongDword\"=dword:123456789\r\n"
        "\"Unclosed\"=\"no end\r\n"
        "\"Spaced\" = \"around equals\"\r\n"
        "this line means nothing\r\n"
        "\"Bytes\"=\"caf\xE9 \xFF\xFE\"\r\n"
        "\"New\"=\"back\\\\slash \\\"q\\\"\"\r\n"
        "\r\n"
        "[software\\wendrake corp.\\WENDRAKE\\Indexes]\r\n"
        "\"LibraryList\"=\"\\\"/a/one.ilb\\\"\"\r\n"
        "\"librarylist\"=\"\\\"/b\\\"\"\r\n"
        "\r\n"
        "[-Software\\Deleted]\r\n"
        "\"Gone\"=\"x\"\r\n"
        "\r\n"
        "[Software\\Other]\r\n"
        "\"Lines\"=hex(1):6f,00,6e,00,65,00,0d,00,0a,00,74,00,77,00,6f,00,00,00\r\n"
        "\"Zero\"=dword:00000000\r\n"
        "\r\n";
    EXPECT_EQ(r.Text(), expected);

    // What was written reads back with its type and text.
    Registry again("");
    // Reparsing shows that the escaping and the hex(1) encoding read back as the original text,
    // and that a zero Dword keeps its type.
    again.Parse(r.Text());
    EXPECT_EQ(again.Get(settings, "New").text, "back\\slash \"q\"");
    EXPECT_EQ(again.Get("Software\\Other", "Lines").text, "one\r\ntwo");
    EXPECT_EQ(again.Get("Software\\Other", "Zero").type, Type::Dword);
    EXPECT_EQ(again.Get(settings, "TitleSize").number, 100u);
}

// From these cases, refused keys are empty, start with '-' (which would mean deletion) or hold ']'
// or a line break, and a name holding a quote and a line break is refused too; a refused call
// leaves Changed() false and the text empty.
TEST(RegistryParse, RefusesKeysAndNamesThatWouldBreakTheFile) {
    Registry r("");
    r.Parse("");
    EXPECT_FALSE(r.SetString("", "a", "b"));
    EXPECT_FALSE(r.SetString("-Key", "a", "b"));
    EXPECT_FALSE(r.SetString("Key]\r\n[Other", "a", "b"));
    EXPECT_FALSE(r.SetString("Key", "a\"=\"x\"\r\n\"b", "b"));
    EXPECT_FALSE(r.Changed());
    EXPECT_EQ(r.Text(), "");
    // An injected line inside a value stays inside the value.
    EXPECT_TRUE(r.SetString("Key", "a", "x\"\r\n[Evil]\r\n\"b\"=\"y"));
    Registry again("");
    again.Parse(r.Text());
    EXPECT_FALSE(again.KeyExists("Evil"));
    EXPECT_EQ(again.Get("Key", "a").text, "x\"\r\n[Evil]\r\n\"b\"=\"y");
}

TEST(RegistryParse, AValueWithALineBreakKeepsEveryByteOfItsText) {
    // Such a value is stored as UTF-16 bytes; names that are not valid UTF-8
    // (a Latin-1 folder, an overlong or surrogate form, a code point past
    // U+10FFFF) must still come back as the very same bytes.
    const std::string text =
        "/data/new\nline<+>, /data/caf\xE9, /x/\xC0\x80 \xED\xA0\x80 \xED\xB2\x80 "
        "\xF4\x90\x80\x80 \xFF, /ok/\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80";
    Registry r("");
    r.Parse("");
    // The line break forces the hex(1) form, and reading it back must give back these exact bytes,
    // including those that are not valid UTF-8.
    EXPECT_TRUE(r.SetString("Key", "a", text));
    Registry again("");
    again.Parse(r.Text());
    EXPECT_EQ(again.Get("Key", "a").type, Type::String);
    EXPECT_EQ(again.Get("Key", "a").text, text);
}

// A UTF-16LE export with the FF FE byte order mark is decoded to UTF-8, and Text() writes that
// UTF-8 with no byte order mark.
TEST(RegistryParse, ReadsAUtf16ExportAndSavesItAsUtf8) {
    std::u16string wide = u"[K]\r\n\"N\"=\"\u00e9t\u00e9 \U0001F600\"\r\n";
    std::string bytes = "\xFF\xFE";
    // The emoji is held as a surrogate pair; each unit is written low byte first.
    for (char16_t u : wide) {
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    Registry r("");
    r.Parse(bytes);
    EXPECT_EQ(r.Get("K", "N").text, "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80");
    EXPECT_EQ(r.Text(), "[K]\r\n\"N\"=\"\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80\"\r\n");
}

// Order of lookup shown here: the hive's own variable first; for the user hive, XDG_CONFIG_HOME,
// then HOME/.config; the machine hive otherwise has a fixed path under /etc.
TEST(RegistryHive, PathsComeFromTheEnvironment) {
    {
        ScopedEnv user("WENDRAKE_USER_HIVE", "/x/user.reg");
        ScopedEnv machine("WENDRAKE_MACHINE_HIVE", "/y/machine.reg");
        EXPECT_EQ(Registry::HivePath(Registry::Hive::CurrentUser), "/x/user.reg");
        EXPECT_EQ(Registry::HivePath(Registry::Hive::LocalMachine), "/y/machine.reg");
    }
    // Cleared for the rest of the test so that the fallbacks below are reached; ScopedEnv objects
    // restore in reverse order as the scope ends.
    ScopedEnv user("WENDRAKE_USER_HIVE", nullptr);
    ScopedEnv machine("WENDRAKE_MACHINE_HIVE", nullptr);
    {
        ScopedEnv config("XDG_CONFIG_HOME", "/cfg");
        EXPECT_EQ(Registry::HivePath(Registry::Hive::CurrentUser), "/cfg/wendrake/user.reg");
    }
    ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    ScopedEnv home("HOME", "/home/someone");
    EXPECT_EQ(Registry::HivePath(Registry::Hive::CurrentUser),
              "/home/someone/.config/wendrake/user.reg");
    EXPECT_EQ(Registry::HivePath(Registry::Hive::LocalMachine), "/etc/wendrake/machine.reg");
}

// The missing parent folders sub/folder are created by the first write.
TEST(RegistryHive, WritesThroughTheFileAndKeepsWhatOthersWrote) {
    TempDir dir;
    std::string path = dir.file("sub/folder/user.reg");
    ScopedEnv user("WENDRAKE_USER_HIVE", path.c_str());
    const auto hive = Registry::Hive::CurrentUser;

    // A hive file that does not exist yet reads as Missing rather than as an error.
    EXPECT_EQ(Registry::Read(hive, "K", "a").type, Type::Missing);  // no file yet
    ASSERT_TRUE(Registry::WriteString(hive, "K", "a", "1"));
    // Another writer changes the file behind our back; the next write keeps it.
    std::string text = TempDir::read(path) + "[Foreign]\r\n\"x\"=hex(2):00,00\r\n";
    dir.write("sub/folder/user.reg", text);
    // Lowercase "k" matches the existing [K] section, so B joins it instead of starting a new key.
    ASSERT_TRUE(Registry::WriteDword(hive, "k", "B", 7));
    ASSERT_TRUE(Registry::Delete(hive, "K", "a"));
    EXPECT_FALSE(Registry::Delete(hive, "K", "a"));
    // The header keeps the spelling it was first written with, and the key remains holding only B
    // after "a" is deleted.
    EXPECT_EQ(TempDir::read(path),
              "[K]\r\n\"B\"=dword:00000007\r\n\r\n[Foreign]\r\n\"x\"=hex(2):00,00\r\n");
    EXPECT_EQ(Registry::Read(hive, "K", "B").number, 7u);

    // No temporary file is left beside the hive.
    std::vector<std::string> names;
    // After the writes, only the hive and its lock file are in the folder; the lock file stays.
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("sub/folder"))) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"user.reg", "user.reg.lock"}));
}

// The hive's parent path is a regular file, so no folder can be made there; the write fails and
// the read finds nothing.
TEST(RegistryHive, AHiveThatCannotBeWrittenIsSkipped) {
    TempDir dir;
    std::string blocker = dir.write("file", "not a folder");
    ScopedEnv machine("WENDRAKE_MACHINE_HIVE", (blocker + "/machine.reg").c_str());
    EXPECT_FALSE(Registry::WriteString(Registry::Hive::LocalMachine, "K", "a", "1"));
    EXPECT_EQ(Registry::Read(Registry::Hive::LocalMachine, "K", "a").type, Type::Missing);

    // A hive too big to read is neither read nor replaced.
    std::string big = dir.write("big.reg", "[K]\r\n\"a\"=\"1\"\r\n");
    // Extends the file with zero bytes to one past the limit.
    std::filesystem::resize_file(big, Registry::kMaxHiveBytes + 1);
    ScopedEnv user("WENDRAKE_USER_HIVE", big.c_str());
    EXPECT_EQ(Registry::Read(Registry::Hive::CurrentUser, "K", "a").type, Type::Missing);
    EXPECT_FALSE(Registry::WriteString(Registry::Hive::CurrentUser, "K", "b", "2"));
    // The unchanged size shows the file was not replaced.
    EXPECT_EQ(std::filesystem::file_size(big), static_cast<uintmax_t>(Registry::kMaxHiveBytes + 1));

    // A folder where the hive should be.
    std::filesystem::create_directory(dir.file("folder.reg"));
    // A folder at the hive's path cannot be loaded or replaced, so Update fails before or without
    // writing.
    EXPECT_FALSE(Registry::Update(dir.file("folder.reg"),
                                  [](Registry& r) { return r.SetString("K", "a", "1"); }));
}

// A callback returning false discards its in-memory change: nothing is written, even though
// SetString succeeded.
TEST(RegistryHive, UpdateWritesOnlyWhenTheChangeSucceeds) {
    TempDir dir;
    std::string path = dir.write("h.reg", "[K]\r\n\"a\"=\"1\"\r\n");
    EXPECT_FALSE(Registry::Update(path, [](Registry& r) {
        r.SetString("K", "a", "2");
        return false;
    }));
    EXPECT_EQ(TempDir::read(path), "[K]\r\n\"a\"=\"1\"\r\n");
    // The read and the write happen in one Update call, so "1" becomes "1,2".
    EXPECT_TRUE(Registry::Update(path, [](Registry& r) {
        std::string list = r.Get("K", "a").text;
        return r.SetString("K", "a", list + ",2");
    }));
    EXPECT_EQ(TempDir::read(path), "[K]\r\n\"a\"=\"1,2\"\r\n");
}

// Processes appending to one value at once: with the lock held from the read
// to the write, no append is lost.
TEST(RegistryHive, ConcurrentProcessesLoseNoWrites) {
    // Each child runs kRounds Updates, appending a token unique to its child and round and setting
    // its own Round value; any update lost between a read and a write would drop a token.
    TempDir dir;
    std::string path = dir.file("user.reg");
    // 4 children times 25 rounds give 100 tokens the final list must hold.
    const int kChildren = 4;
    const int kRounds = 25;
    std::vector<pid_t> children;
    for (int c = 0; c < kChildren; ++c) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            bool ok = true;
            for (int i = 0; i < kRounds; ++i) {
                std::string token =
                    std::string("<") + std::to_string(c) + "." + std::to_string(i) + ">";
                // Update sits left of the &&, so it still runs after an earlier failure, while ok
                // stays false once it has turned false.
                ok = Registry::Update(path,
                                      [&](Registry& r) {
                                          std::string list = r.Get("Indexes", "List").text;
                                          return r.SetString("Indexes", "List", list + token) &&
                                                 r.SetDword("Child" + std::to_string(c), "Round",
                                                            static_cast<uint32_t>(i));
                                      }) &&
                     ok;
            }
            // _exit skips the exit handlers and stdio flushing copied from the parent, so the
            // child does not run the test framework's teardown or repeat buffered output.
            _exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // Exit status 0 means every Update in that child returned true.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Load reads the file the children left.
    Registry r(path);
    ASSERT_TRUE(r.Load());
    std::string list = r.Get("Indexes", "List").text;
    for (int c = 0; c < kChildren; ++c) {
        for (int i = 0; i < kRounds; ++i) {
            std::string token =
                std::string("<") + std::to_string(c) + "." + std::to_string(i) + ">";
            EXPECT_NE(list.find(token), std::string::npos) << token;
        }
        // A child's last round index is kRounds - 1, which is 24.
        EXPECT_EQ(r.Get("Child" + std::to_string(c), "Round").number,
                  static_cast<uint32_t>(kRounds - 1));
    }
}

}  // namespace

// Read keeps a parse between calls, yet must notice the file being replaced, edited in place,
// removed or created again.
TEST(RegistryHive, ReadsSeeEveryChangeOfTheFileThoughTheParseIsKept) {
    TempDir dir;
    std::string path = dir.file("user.reg");
    ScopedEnv user("WENDRAKE_USER_HIVE", path.c_str());
    const auto hive = Registry::Hive::CurrentUser;

    ASSERT_TRUE(Registry::WriteString(hive, "K", "a", "1"));
    EXPECT_EQ(Registry::Read(hive, "K", "a").text, "1");
    EXPECT_EQ(Registry::Read(hive, "K", "a").text, "1");  // from the kept parse
    // Another process's write replaces the file.
    ASSERT_TRUE(Registry::WriteString(hive, "K", "a", "2"));
    // Dated back, so that the edit below cannot fall in the same tick of the
    // file system's clock as this write.
    std::filesystem::last_write_time(
        path, std::filesystem::last_write_time(path) - std::chrono::seconds(10));
    // The backdated time differs from any time the in-place edit below can set, so that edit shows
    // as a change.
    EXPECT_EQ(Registry::Read(hive, "K", "a").text, "2");
    // A hand edit in place, same size, same file.
    std::string text = TempDir::read(path);
    text.replace(text.find("\"2\""), 3, "\"3\"");
    {
        // Opening for input and output writes over the bytes without truncating, so the file keeps
        // its identity and size and only its contents and time change.
        std::fstream same(path, std::ios::in | std::ios::out | std::ios::binary);
        same.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    EXPECT_EQ(Registry::Read(hive, "K", "a").text, "3");
    // Gone, then another hive under the same name.
    std::filesystem::remove(path);
    // With the file gone, the kept parse is no longer used.
    EXPECT_EQ(Registry::Read(hive, "K", "a").type, Type::Missing);
    dir.write("user.reg", "[K]\r\n\"a\"=\"4\"\r\n");
    // A new file under the same name is read afresh.
    EXPECT_EQ(Registry::Read(hive, "K", "a").text, "4");
}

// A write removes leftovers whose names have the two shapes made here and leaves user.reg.keep and
// the lock file in place.
TEST(RegistryHive, AWriteClearsTheTemporaryFilesOfAKilledWriter) {
    TempDir dir;
    std::string path = dir.file("user.reg");
    ScopedEnv user("WENDRAKE_USER_HIVE", path.c_str());
    // Left by writers killed mid-save.
    dir.write("user.reg.Ab12Cd", "half a hive");
    dir.write("user.reg.tmp-999-0", "half a hive");
    dir.write("user.reg.keep", "not ours");
    dir.write("user.reg.lock", "");
    ASSERT_TRUE(Registry::WriteString(Registry::Hive::CurrentUser, "K", "a", "1"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("user.reg.Ab12Cd")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("user.reg.tmp-999-0")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("user.reg.keep")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("user.reg.lock")));
    EXPECT_EQ(Registry::Read(Registry::Hive::CurrentUser, "K", "a").text, "1");
}
