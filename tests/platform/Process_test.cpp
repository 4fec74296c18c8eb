/*
 * Tests Process, which starts a helper program with a list of arguments and a working folder,
 * waits on it, reports its exit code, and ends it by signal or by a close request to its window.
 * Helper programs echo_args and window_child report what they received or act on commands passed
 * as arguments, such as setting a title, touching a file, waiting or exiting. ProcessWindow
 * functions are checked beside Process to show that a window exists only while a started child
 * with a title runs, and that it disappears once the child ends. Eventually polls conditions the
 * child reaches at its own pace.
 */
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/CommandLine.h"
#include "platform/ProcessWindow.h"
#include "tests/support/Eventually.h"
#include "tests/support/TempDir.h"

namespace {

// Folder holding the helper programs echo_args and window_child that every test starts.
const std::string kBin = HALYN_BIN_DIR;

bool Exists(const std::string& path) {
    return std::filesystem::exists(path);
}

// Checks that the child gets the folder and arguments unchanged, that shell syntax in them is
// never run, and that neither a stray descriptor nor an inherited channel variable reaches the
// child.
TEST(ProcessTest, ChildGetsItsArgumentsFolderAndOnlyTheWindowChannel) {
#ifdef _WIN32
    GTEST_SKIP() << "the folder name holds '\"', which Windows names cannot; the launcher's "
                    "quoting is tried by CProgramLauncherTest";
#endif
    TempDir dir;
    // Blanks, '$', quotes and '&' in the working folder must reach the child as plain characters.
    const std::string folder = dir.file("run $HOME \"q\" & dir");
    std::filesystem::create_directory(folder);
    // A descriptor of ours without close-on-exec, and a stale channel
    // variable: the child must see neither.
    FILE* stray = std::fopen(dir.write("stray.txt", "x").c_str(), "r");
    ASSERT_NE(stray, nullptr);
    // Set just before Start so the child would inherit this value unless Start gives the channel
    // its own.
    setenv("WENDRAKE_WINDOW_FD", "99", 1);

    // Quote wraps a path holding quotes and '&' so that Split gives it back as one argument; the
    // words after it are left for Split to cut at blanks.
    const std::string line =
        "\"" + kBin + "/echo_args\" /t " +
        CommandLine::Quote(dir.path() + "/my \"col\" & x/c_list000.WendrakeTask") +
        " $(touch pwned) `touch pwned2` ';' \"a  b\"";
    Process child;
    int error = child.Start(kBin + "/echo_args", CommandLine::Split(line), folder);
    // Undone right after Start and before any ASSERT, so an early return cannot leave the variable
    // set or the file open for later tests.
    unsetenv("WENDRAKE_WINDOW_FD");
    std::fclose(stray);
    ASSERT_EQ(error, 0);
    ASSERT_TRUE(child.Wait(-1));
    EXPECT_EQ(child.ExitCode(), 0);
    // echo_args writes its working folder, its descriptors and each argument. Only descriptor 3,
    // the window channel, is listed, and "$(touch", "`touch" and "';'" arrive literally, cut only
    // at blanks, with the single quotes kept.
    EXPECT_EQ(TempDir::read(folder + "/echo_args.out"),
              "cwd=" + folder +
                  "\n"
                  "fds=3\n"
                  "window_fd=3\n"
                  "arg=/t\n"
                  "arg=" +
                  dir.path() +
                  "/my \"col\" & x/c_list000.WendrakeTask\n"
                  "arg=$(touch\n"
                  "arg=pwned)\n"
                  "arg=`touch\n"
                  "arg=pwned2`\n"
                  "arg=';'\n"
                  "arg=a  b\n");
    // Neither file exists, so no shell ran the substitution words.
    EXPECT_FALSE(Exists(folder + "/pwned"));
    EXPECT_FALSE(Exists(folder + "/pwned2"));
}

// A child ended by a signal reports 128 plus the signal number: raise:9 gives 128 + 9 = 137 and
// raise:15 gives 143.
TEST(ProcessTest, ReportsExitCodesAndSignalsAs128PlusSignal) {
    const struct {
        const char* command;
        int32_t code;
    } cases[] = {
        {"exit:0", 0}, {"exit:7", 7}, {"exit:255", 255}, {"raise:9", 137}, {"raise:15", 143}};
    for (const auto& c : cases) {
#ifdef _WIN32
        // A Windows program is not ended by signals.
        if (c.code >= 128) continue;
#endif
        Process child;
        ASSERT_EQ(child.Start(kBin + "/window_child", {"window_child", c.command}, ""), 0);
        EXPECT_TRUE(child.Wait(-1)) << c.command;
        EXPECT_TRUE(child.HasEnded()) << c.command;
        EXPECT_EQ(child.ExitCode(), c.code) << c.command;
        // Terminate on an ended child returns false and leaves the recorded exit code as it was.
        EXPECT_FALSE(child.Terminate(1)) << "an ended child is not signalled: " << c.command;
        EXPECT_EQ(child.ExitCode(), c.code) << c.command;
    }
}

// Each failed Start returns the system error number and leaves the Process in its unstarted state.
TEST(ProcessTest, FailedStartGivesTheSystemErrorAndNoChild) {
    TempDir dir;
    const std::string notExecutable = dir.write("plain.txt", "not a program\n");
    const struct {
        std::string executable;
        std::string folder;
        int error;
    } cases[] = {
        {dir.file("missing"), "", ENOENT},
        {notExecutable, "", EACCES},
        {kBin + "/echo_args", dir.file("no such folder"), ENOENT},
        {"", "", ENOENT},
    };
    for (const auto& c : cases) {
        Process child;
        // An empty executable name fails like a missing file, and a missing working folder also
        // gives ENOENT even though the program exists.
        EXPECT_EQ(child.Start(c.executable, {"x"}, c.folder), c.error) << c.executable;
        EXPECT_FALSE(child.Started());
        EXPECT_EQ(child.Id(), 0);
        EXPECT_FALSE(child.Wait(0));
        EXPECT_EQ(child.ExitCode(), -1);
        EXPECT_EQ(child.WindowHandle(), 0u);
    }
}

// Checks that the latest title line wins, that a close request ends the child while a second
// thread waits on it, and that everything about the window reads as gone afterwards.
TEST(ProcessTest, WindowShowsLatestLineAndClosesOnRequestWhileAnotherThreadWaits) {
    TempDir dir;
    const std::string ready = dir.file("ready");
    std::vector<std::string> commands = {"window_child", "title:wdIndexerW - first (0%)",
                                         "title:wdIndexerW - case7003_index (45%)"};
#ifdef _WIN32
    // Every Windows process with a window has others the system made; the
    // newest lies on top of the list of windows, where a search starts.
    commands.push_back("other-window:Default IME");
#endif
    commands.insert(commands.end(), {"touch:" + ready, "wait"});
    Process child;
    ASSERT_EQ(child.Start(kBin + "/window_child", commands, ""), 0);
    // Taken right after Start, before the child has set any title; the same handle must later come
    // back from a lookup by process id.
    const ProcessWindow::Handle window = child.WindowHandle();
    ASSERT_TRUE(Eventually([&] { return Exists(ready); }));
    ASSERT_TRUE(
        Eventually([&] { return child.WindowTitle() == "wdIndexerW - case7003_index (45%)"; }));
    EXPECT_TRUE(child.HasWindow());
    EXPECT_FALSE(child.Wait(0));
    EXPECT_EQ(ProcessWindow::ForProcess(child.Id()), window);
    EXPECT_TRUE(ProcessWindow::Exists(window));
    EXPECT_EQ(ProcessWindow::Title(window), "wdIndexerW - case7003_index (45%)");

    // Starts at -2, which differs from both -1 (no code) and 3, so a waiter that never stored a
    // code shows.
    int32_t seenByWaiter = -2;
    std::thread waiter([&] {
        child.Wait(-1);
        seenByWaiter = child.ExitCode();
    });
    // The close request makes window_child exit with code 3 while the waiter thread is blocked in
    // Wait(-1); the join returns only once that Wait has seen the end.
    EXPECT_TRUE(ProcessWindow::PostClose(window));
    waiter.join();
    EXPECT_EQ(seenByWaiter, 3);

    // Ended: the window is gone and nothing is signalled any more.
    EXPECT_FALSE(child.HasWindow());
    EXPECT_EQ(child.WindowTitle(), "");
    EXPECT_EQ(ProcessWindow::ForProcess(child.Id()), 0u);
    EXPECT_FALSE(ProcessWindow::Exists(window));
    EXPECT_FALSE(ProcessWindow::PostClose(window));
    EXPECT_FALSE(child.RequestClose());
    EXPECT_FALSE(child.Terminate(1));
    EXPECT_EQ(child.ExitCode(), 3);
}

// A child that never set a title has no window, so RequestClose has nothing to send and returns
// false.
TEST(ProcessTest, ChildWithoutTitleHasNoWindowAndGetsNoCloseRequest) {
    TempDir dir;
    const std::string ready = dir.file("ready");
    Process child;
    ASSERT_EQ(child.Start(kBin + "/window_child", {"window_child", "touch:" + ready, "wait"}, ""),
              0);
    ASSERT_TRUE(Eventually([&] { return Exists(ready); }));
    EXPECT_FALSE(child.HasWindow());
    EXPECT_EQ(ProcessWindow::ForProcess(child.Id()), 0u);
    EXPECT_FALSE(child.RequestClose());
    // Timing out after 50 ms shows the child is still running.
    EXPECT_FALSE(child.Wait(50));
    // Still running: the close request was not sent. Terminate ends it with
    // the code asked for.
    EXPECT_TRUE(child.Terminate(1));
    ASSERT_TRUE(child.Wait(-1));
    EXPECT_EQ(child.ExitCode(), 1);
}

// Checks that the title is cut by characters, not bytes, so no two-byte character is split: 300
// characters (600 bytes) become 259 (518 bytes).
TEST(ProcessTest, TitleLineIsCutTo259CharactersWithLineBreaksAsBlanks) {
    TempDir dir;
    const std::string ready = dir.file("ready");
    std::string longTitle;
    for (int i = 0; i < 300; ++i) longTitle += "\xc3\xa9";  // é, two bytes each
    Process child;
    ASSERT_EQ(
        child.Start(kBin + "/window_child",
                    {"window_child", "title:short", "title:" + longTitle, "touch:" + ready, "wait"},
                    ""),
        0);
    ASSERT_TRUE(Eventually([&] { return Exists(ready); }));
    std::string expected;
    for (int i = 0; i < 259; ++i) expected += "\xc3\xa9";
    // On failure the byte size of the title read so far is printed.
    ASSERT_TRUE(Eventually([&] { return child.WindowTitle() == expected; }))
        << child.WindowTitle().size();
    EXPECT_TRUE(child.RequestClose());
    ASSERT_TRUE(child.Wait(-1));
    EXPECT_EQ(child.ExitCode(), 3);

    // Line breaks inside a title become blanks; a line ended by CR LF
    // loses the CR.
    const struct {
        std::string command;
        std::string title;
    } lines[] = {{"title:two\r\nlines", "two  lines"}, {"crlf:ended by CR LF", "ended by CR LF"}};
    for (const auto& l : lines) {
#ifdef _WIN32
        // Lines and their CR LF belong to the descriptor channel; a Windows
        // program sets its window's text.
        if (l.command.rfind("crlf:", 0) == 0) continue;
#endif
        Process other;
        ASSERT_EQ(other.Start(kBin + "/window_child", {"window_child", l.command, "wait"}, ""), 0);
        EXPECT_TRUE(Eventually([&] { return other.WindowTitle() == l.title; }))
            << other.WindowTitle();
        EXPECT_TRUE(other.RequestClose());
        EXPECT_TRUE(other.Wait(-1));
        EXPECT_EQ(other.ExitCode(), 3);
    }
}

// Pids 1, 0 and -1 belong to no child this code started, so no window is found for them, and
// handle 0 is never a live window.
TEST(ProcessTest, ProcessesWeDidNotStartHaveNoWindow) {
    EXPECT_EQ(ProcessWindow::ForProcess(1), 0u);
    EXPECT_EQ(ProcessWindow::ForProcess(0), 0u);
    EXPECT_EQ(ProcessWindow::ForProcess(-1), 0u);
    EXPECT_FALSE(ProcessWindow::Exists(0));
    EXPECT_FALSE(ProcessWindow::PostClose(0));
    EXPECT_EQ(ProcessWindow::Title(0), "");
}

// Reads the state letter of /proc/<pid>/stat; ' ' when the pid is gone.
char ProcessState(int32_t pid) {
    std::string text;
    // The entry vanishes when the process is reaped, also between opening
    // it and reading it: the read then fails (the stream throws), which is
    // the answer awaited.
    try {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        text.assign(std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
        return ' ';
    }
    // A stat line reads "pid (name) state ..."; the name may hold ')' and blanks, so the last ')'
    // is found and the state lies two characters past it. In "42 (a) b) Z 1" the last ')' is at 8
    // and the state at 10 is 'Z'. Text too short for that gives ' '.
    size_t close = text.rfind(')');
    return (close == std::string::npos || close + 2 >= text.size()) ? ' ' : text[close + 2];
}

// Checks that a Process destroyed without any Wait still leaves no zombie behind.
TEST(ProcessTest, EndedChildIsReapedEvenWhenNobodyWaits) {
#ifdef _WIN32
    GTEST_SKIP() << "reaping is a POSIX duty read from /proc; a Windows process is gone when "
                    "its last handle closes";
#endif
    int32_t pid = 0;
    {
        Process child;
        ASSERT_EQ(child.Start(kBin + "/window_child", {"window_child", "exit:0"}, ""), 0);
        // The id is kept for checking after the Process is destroyed at the end of this block.
        pid = child.Id();
    }
    // A zombie would stay in state Z forever.
    EXPECT_TRUE(Eventually([&] { return ProcessState(pid) == ' '; })) << ProcessState(pid);
}

}  // namespace
