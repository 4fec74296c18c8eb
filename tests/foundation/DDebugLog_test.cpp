/*
 * Checks a debug log that writes CR LF terminated lines to a file, indenting each line by one tab
 * per open section and wrapping sections in tag-like begin and end lines. The cases cover replace
 * and append opening, reopening the remembered file, a failed open that leaves the log inactive,
 * and a mode that closes and reopens the file after every line. They also cover the default file
 * in the temporary folder, free functions that write to the current log, a scope object that
 * closes its section even when an exception leaves it, and two threads writing at once.
 */
#include "foundation/DDebugLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

TEST(DDebugLog, SectionsIndentAndMultiLineMessagesSplit) {
    TempDir dir;
    DDebugLog log;
    // The second argument is the append flag, and 0 replaces the file; Open returns 0 on success
    // and -1 on failure, as the later tests show.
    ASSERT_EQ(log.Open(dir.file("run.log").c_str(), 0), 0);
    EXPECT_TRUE(log.IsActive());
    log.Log("first");
    log.BeginSection("Index", "3");
    log.Log("x");
    // Each CR LF ends a line and each line gets the current indent; the empty line between the two
    // CR LF pairs is dropped rather than written as a bare tab.
    log.Log("two\r\nlines\r\n\r\nafter an empty one");
    // A line of only spaces is not dropped but carried onto the next line, so the third line comes
    // out with the two spaces in front.
    log.Log("a\r\n  \r\nwhite space carried");
    log.BeginSection("Inner", "");
    // The two strings are joined with one space, so the trailing space in the first gives two
    // spaces in the output.
    log.Log("Building index: ", "/data/out/case7_003_index");
    // Numbers are written in decimal and then in hexadecimal; -1 shows as ffffffff, its 32-bit
    // two's complement form.
    log.LogNumber("Indexer returned", 255);
    log.LogNumber("Negative", -1);
    // Wide text is written to the file as UTF-8.
    log.LogWide(u"Caf\u00e9:", u"\u20ac");
    // The closing line repeats the name and, when the detail is neither null nor empty, a space
    // and the detail; both Inner lines therefore show the name alone.
    log.EndSection("Inner", nullptr);
    log.EndSection("Index", "3");
    log.Log("last");
    log.Close();
    EXPECT_FALSE(log.IsActive());
    // Nothing is written after Close, since the expected text ends at "last".
    log.Log("not written while closed");

    EXPECT_EQ(TempDir::read(dir.file("run.log")),
              "first\r\n"
              "<Index 3>\r\n"
              "\tx\r\n"
              "\ttwo\r\n"
              "\tlines\r\n"
              "\tafter an empty one\r\n"
              "\ta\r\n"
              "\t  white space carried\r\n"
              "\t<Inner>\r\n"
              "\t\tBuilding index:  /data/out/case7_003_index\r\n"
              "\t\tIndexer returned 255 (0xff)\r\n"
              "\t\tNegative -1 (0xffffffff)\r\n"
              "\t\tCaf\xC3\xA9: \xE2\x82\xAC\r\n"
              "\t</Inner>\r\n"
              "</Index 3>\r\n"
              "last\r\n");
    EXPECT_EQ(log.Indentation(), 0);
}

TEST(DDebugLog, OpenReplacesOrAppendsAndActivateReopens) {
    TempDir dir;
    std::string path = dir.write("run.log", "old line\r\n");
    DDebugLog log;

    ASSERT_EQ(log.Open(path.c_str(), 1), 0);
    log.Log("appended");
    log.Close();
    EXPECT_EQ(TempDir::read(path), "old line\r\nappended\r\n");

    // Activate opens the remembered file with the remembered append flag.
    log.Activate();
    EXPECT_TRUE(log.IsActive());
    log.Log("after activate");
    log.Close();
    EXPECT_EQ(TempDir::read(path), "old line\r\nappended\r\nafter activate\r\n");

    // A blank name keeps the file name; append 0 replaces the file.
    ASSERT_EQ(log.Open("", 0), 0);
    EXPECT_EQ(log.FileName().str(), path);
    log.Log("fresh");
    log.Close();
    EXPECT_EQ(TempDir::read(path), "fresh\r\n");
}

TEST(DDebugLog, UnopenableFileLeavesTheLogInactive) {
    TempDir dir;
    std::string path = dir.file("missing/folder/run.log");
    DDebugLog log;
    // Open fails because the parent folders do not exist; the calls after it do nothing, and
    // Activate cannot open the file either, so no file appears.
    EXPECT_EQ(log.Open(path.c_str(), 0), -1);
    EXPECT_FALSE(log.IsActive());
    log.Log("ignored");
    log.BeginSection("S", "1");
    log.EndSection("S", "1");
    log.Activate();
    EXPECT_FALSE(log.IsActive());
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(DDebugLog, ReopenPerLineClosesAndReopensAfterEveryLine) {
    TempDir dir;
    std::string path = dir.file("run.log");
    DDebugLog log;
    ASSERT_EQ(log.Open(path.c_str(), 0), 0);
    // OpenCount is a process-wide count of file opens, used here to see when the log reopens its
    // file.
    int32_t opens = DFile::OpenCount();
    log.Log("kept open");
    EXPECT_EQ(DFile::OpenCount(), opens);
    log.SetReopenPerLine(1);
    // With reopen per line on, each written line costs one reopen; this message splits into two
    // lines, so the count rises by two.
    log.Log("one\ntwo");
    EXPECT_EQ(DFile::OpenCount(), opens + 2);
    log.Log("three");
    EXPECT_EQ(DFile::OpenCount(), opens + 3);
    EXPECT_TRUE(log.IsActive());
    EXPECT_EQ(TempDir::read(path), "kept open\r\none\r\ntwo\r\nthree\r\n");

    // A reopen that fails deactivates the log. The open file is moved aside
    // (which every system allows; removing its folder is not allowed on all)
    // and a folder takes its name, so the reopen after the next line fails.
    std::string moved = dir.file("moved.log");
    std::filesystem::rename(path, moved);
    std::filesystem::create_directory(path);
    log.Log("written, then the reopen fails");
    EXPECT_FALSE(log.IsActive());
    log.Log("lost while inactive");
    // The line went to the file that was open when it was written.
    EXPECT_EQ(TempDir::read(moved),
              "kept open\r\none\r\ntwo\r\nthree\r\nwritten, then the reopen fails\r\n");
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST(DDebugLog, DefaultFileIsInTheTemporaryFolderAndFirstLogIsCurrent) {
    TempDir dir;
    const char* saved = std::getenv("TMPDIR");
    std::string savedValue = saved ? saved : "";
    // Points the temporary folder at the test folder so the default name can be checked; the old
    // value is restored at the end.
    setenv("TMPDIR", dir.path().c_str(), 1);
    {
        DDebugLog first;
        DDebugLog second;
        EXPECT_EQ(first.FileName().str(), dir.path() + "/debug.log");
        // The first log constructed becomes the current one, and constructing the second does not
        // replace it.
        EXPECT_EQ(DDebugLog::Current(), &first);
        first.Activate();
        EXPECT_TRUE(first.IsActive());
        Log("global");
        Log("global", "two");
        LogNumber("n", 7);
        // A null second string writes nothing after the separating space, giving "w " in the file.
        LogWide(u"w", nullptr);
        {
            // The section object writes the begin line with its name and number on construction
            // and the end line when the scope ends.
            DDebugLogSection section("CZerivozaRedaded::SaveState", 4);
            Log("inside");
        }
        first.Close();
        EXPECT_EQ(TempDir::read(dir.path() + "/debug.log"),
                  "global\r\nglobal two\r\nn 7 (0x7)\r\nw \r\n"
                  "<CZerivozaRedaded::SaveState 4>\r\n\tinside\r\n"
                  "</CZerivozaRedaded::SaveState 4>\r\n");
    }
    // Once both logs are destroyed there is no current log, so the free functions below have
    // nowhere to write and must do nothing.
    EXPECT_EQ(DDebugLog::Current(), nullptr);
    // Safe with no log at all.
    Log("nobody listens");
    Log("nobody", "listens");
    LogNumber("nobody", 1);
    LogWide(u"nobody", u"listens");
    { DDebugLogSection section("None", 1); }
    if (saved) {
        setenv("TMPDIR", savedValue.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
}

void FailInsideSection() {
    DDebugLogSection section("CHalynIndexer::BuildIndex", 2);
    Log("about to fail");
    throw std::runtime_error("failed");
}

TEST(DDebugLog, SectionScopeClosesWhenTheWorkLeavesByException) {
    TempDir dir;
    DDebugLog log;
    // A log constructed while no other exists becomes current, so the free Log call and the
    // section object in FailInsideSection write to it.
    ASSERT_EQ(DDebugLog::Current(), &log);
    ASSERT_EQ(log.Open(dir.file("run.log").c_str(), 0), 0);
    // The section object's destructor runs during stack unwinding, so its end line is written and
    // the indent is back to zero before "after".
    EXPECT_THROW(FailInsideSection(), std::runtime_error);
    Log("after");
    log.Close();
    EXPECT_EQ(TempDir::read(dir.file("run.log")),
              "<CHalynIndexer::BuildIndex 2>\r\n"
              "\tabout to fail\r\n"
              "</CHalynIndexer::BuildIndex 2>\r\n"
              "after\r\n");
    EXPECT_EQ(log.Indentation(), 0);
}

// Splits a file into lines at CR LF; the text after the last CR LF is
// returned as a last line when not empty, so a torn line shows up.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

TEST(DDebugLog, TwoThreadsNeverInterleaveWithinALine) {
    TempDir dir;
    DDebugLog log;
    // Set before Open, so every line from both threads goes through the close-and-reopen path.
    log.SetReopenPerLine(1);
    ASSERT_EQ(log.Open(dir.file("run.log").c_str(), 0), 0);
    constexpr int kMessages = 300;
    const std::string payload(300, '.');
    auto work = [&](char who) {
        for (int i = 0; i < kMessages; ++i) {
            std::string tag(1, who);
            DDebugLogSection section(tag.c_str(), i);
            std::string text = tag + " " + std::to_string(i) + " " + payload;
            // Each message is two equal lines, and the section adds a begin and an end line, so
            // each iteration writes four lines.
            Log((text + "\r\n" + text).c_str());
        }
    };
    std::thread a(work, 'A');
    std::thread b(work, 'B');
    a.join();
    b.join();
    log.Close();
    EXPECT_EQ(log.Indentation(), 0);

    // Each line is some tabs and one whole message; each thread's messages
    // appear in its own order.
    std::vector<std::string> lines = Lines(TempDir::read(dir.file("run.log")));
    // Two threads times 300 iterations times four lines gives 2400 lines.
    ASSERT_EQ(lines.size(), 2u * kMessages * 4);
    std::vector<std::string> seen[2];
    for (const std::string& line : lines) {
        std::string message = line.substr(line.find_first_not_of('\t'));
        // At most two sections are open at once, one per thread, so no line carries more than two
        // tabs.
        ASSERT_LE(line.size() - message.size(), 2u) << line;
        // Picks the thread letter: after "<" on a begin line, after "</" on an end line, otherwise
        // the first character.
        char who = message[0] == '<' ? message[message[1] == '/' ? 2 : 1] : message[0];
        ASSERT_TRUE(who == 'A' || who == 'B') << line;
        seen[who - 'A'].push_back(message);
    }
    for (char who : {'A', 'B'}) {
        std::vector<std::string> expected;
        for (int i = 0; i < kMessages; ++i) {
            std::string tag(1, who);
            std::string number = std::to_string(i);
            std::string text = tag + " " + number + " " + payload;
            expected.insert(expected.end(), {"<" + tag + " " + number + ">", text, text,
                                             "</" + tag + " " + number + ">"});
        }
        // Lines are grouped by thread and compared in order, so the two threads' lines may
        // interleave, but each thread's sequence and every line's text must be whole.
        EXPECT_EQ(seen[who - 'A'], expected) << who;
    }
}

}  // namespace
