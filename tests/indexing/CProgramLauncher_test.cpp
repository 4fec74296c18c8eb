/*
 * Exercises the process launcher against helper programs from the build's binary folder. echo_args
 * reports its working folder, descriptors and arguments in echo_args.out, and window_child acts on
 * the words it is given. The tests cover the state before any run, how SetProgram resolves names,
 * how HasExtension checks a name, and how the command line is quoted and split without a shell.
 * They also cover exit codes, including a failed start, and closing a program through its window.
 * Run(1) returns once the program has ended, while Run(0) returns at once and WaitForExit later
 * collects ExitCode.
 */
#include "indexing/CProgramLauncher.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "foundation/PathUtils.h"
#include "tests/support/Eventually.h"
#include "tests/support/TempDir.h"

namespace {

// HALYN_BIN_DIR is a compile-time definition naming the folder that holds the built helper
// programs.
const std::string kBin = HALYN_BIN_DIR;

// Wide and Utf8 convert between test strings and the launcher's wide strings, so results can be
// compared as std::string.
DWString Wide(const std::string& utf8) {
    return DWString(utf8.c_str(), static_cast<int32_t>(utf8.size()));
}

std::string Utf8(const DWString& wide) {
    return wide.ToUtf8().str();
}

bool Exists(const std::string& path) {
    return std::filesystem::exists(path);
}

// A new launcher's WorkingFolder is expected to be the canonical form of kBin + "/../tests".
TEST(CProgramLauncherTest, StartsInTheFolderOfTheRunningProgramWithNothingRun) {
    CProgramLauncher launcher;
    EXPECT_EQ(Utf8(launcher.WorkingFolder),
              std::filesystem::canonical(kBin + "/../tests").generic_string());
    // Before any run, every status reads as empty: ExitCode -1, no process id, no window, Close
    // returns 0, and WaitForExit returns without touching ExitCode.
    EXPECT_EQ(launcher.ExitCode, -1);
    EXPECT_EQ(launcher.HideWindow, 0);
    EXPECT_EQ(launcher.Started(), 0);
    EXPECT_EQ(launcher.ProcessId(), 0);
    EXPECT_FALSE(launcher.HasProcess());
    EXPECT_EQ(launcher.FindWindow(), 0u);
    EXPECT_EQ(launcher.Close(0, 0), 0);
    launcher.WaitForExit();
    EXPECT_EQ(launcher.ExitCode, -1);
}

// A relative name is joined to WorkingFolder with "/". POSIX absolute paths, drive paths, UNC
// paths and names with a scheme are kept exactly as given.
TEST(CProgramLauncherTest, SetProgramResolvesRelativeNamesAgainstTheWorkingFolder) {
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"wdIndexerW", "/opt/halyn/wdIndexerW"},
        {"tools/indexer", "/opt/halyn/tools/indexer"},
        {"/usr/local/bin/wdIndexerW", "/usr/local/bin/wdIndexerW"},
        {"C:\\tools\\wdIndexerW.exe", "C:\\tools\\wdIndexerW.exe"},
        {"\\\\server\\share\\wdIndexerW", "\\\\server\\share\\wdIndexerW"},
        {"http://host/wdIndexerW", "http://host/wdIndexerW"},
    };
    for (const auto& c : cases) {
        CProgramLauncher launcher;
        launcher.WorkingFolder = Wide("/opt/halyn");
        launcher.SetProgram(Wide(c.name));
        EXPECT_EQ(Utf8(launcher.Program), c.expected) << c.name;
    }
}

// The comparison ignores case and accepts the extension with or without its dot. It only looks
// past the last '/' or '\\', so a dotted folder name never counts.
TEST(CProgramLauncherTest, HasExtensionLooksOnlyAfterTheLastSeparator) {
    const struct {
        const char* program;
        const char16_t* extension;
        bool expected;
    } cases[] = {
        {"/p/wdIndexerW.exe", u".exe", true},
        {"/p/wdIndexerW.Exe", u"exe", true},
        {"/p/run.BAT", u".bat", true},
        {"/p/run.bat", u".exe", false},
        {"/p/wdIndexerW", u".exe", false},
        {"/p/tools.new/indexer", u".new", false},
        {"C:\\tools.new\\indexer", u"new", false},
        {"/p/odd.e?e", u".e?e", false},
        {"/p/archive.tar.gz", u".gz", true},
        {"/p/archive.tar.gz", u".tar.gz", false},
    };
    for (const auto& c : cases) {
        CProgramLauncher launcher;
        launcher.Program = Wide(c.program);
        EXPECT_EQ(launcher.HasExtension(c.extension), c.expected) << c.program;
    }
}

TEST(CProgramLauncherTest, RunPassesQuotedPathsAsSingleArgumentsWithoutAShell) {
    TempDir dir;
#ifdef _WIN32
    // A Windows name cannot hold a double quote: the quoting that escapes one
    // is met here with the command interpreter's specials instead.
    const std::string odd = "out $USER & %x% ^x";
    // On Windows the folder name holds no quote, so the path appears in CommandLine unchanged.
    const std::string escaped = odd;
    // The program's name gains ".exe"; a child has no numbered descriptors
    // to report, its progress goes to a window of its own.
    const std::string program = kBin + "/echo_args.exe";
    const std::string descriptors = "fds=\nwindow_fd=\n";
#else
    // On POSIX the folder name holds double quotes, which CommandLine is expected to show
    // backslash-escaped inside the quoted task argument.
    const std::string odd = "out $USER & \"x\"";
    const std::string escaped = "out $USER & \\\"x\\\"";
    const std::string program = kBin + "/echo_args";
    const std::string descriptors = "fds=3\nwindow_fd=3\n";
#endif
    // The working folder itself carries the odd name, so the cwd line that the child reports
    // checks it too.
    const std::string folder = dir.file(odd);
    std::filesystem::create_directory(folder);
    const std::string task = folder + "/case7_list000.WendrakeTask";
    const std::string log = dir.path() + "/private dir/Wendrake_Halyn_Indexer.log";

    CProgramLauncher launcher;
    launcher.WorkingFolder = Wide(folder);
    launcher.SetProgram(Wide(kBin + "/echo_args"));
    // The task path carries a double quote, so it goes through the quoting
    // that escapes one; the log path is quoted plainly.
    launcher.Arguments = Wide("/t " + Utf8(Quote(Wide(task))) + " /log \"" + log + "\"");
    ASSERT_EQ(launcher.Run(1), 0);

    // CommandLine is the quoted program path followed by Arguments exactly as set. Here SetProgram
    // has turned "echo_args" into the full path in kBin.
    EXPECT_EQ(Utf8(launcher.CommandLine), "\"" + program + "\" /t \"" + dir.path() + "/" +
                                              escaped + "/case7_list000.WendrakeTask\" /log \"" +
                                              log + "\"");
    EXPECT_EQ(launcher.Started(), 1);
    EXPECT_EQ(launcher.LastError(), 0);
    EXPECT_EQ(launcher.ErrorText(), "");
    EXPECT_EQ(launcher.ExitCode, 0);
    EXPECT_FALSE(launcher.HasProcess());
    EXPECT_NE(launcher.ProcessId(), 0);
    // The child got exactly four arguments with their quotes removed, and "$USER" and "&" arrived
    // unexpanded, which shows no shell took part.
    EXPECT_EQ(TempDir::read(folder + "/echo_args.out"), "cwd=" + folder + "\n" + descriptors +
                                                            "arg=/t\n"
                                                            "arg=" +
                                                            task +
                                                            "\n"
                                                            "arg=/log\n"
                                                            "arg=" +
                                                            log + "\n");
}

// One launcher runs several times; each Run(1) sets ExitCode from that run alone.
TEST(CProgramLauncherTest, ExitCodeOfEachRunAndAFailedStartNeverReadsAsSuccess) {
    TempDir dir;
    CProgramLauncher launcher;
    launcher.SetProgram(Wide(kBin + "/window_child"));
    const struct {
        const char* arguments;
        int32_t exitCode;
    } runs[] = {
        {"exit:0", 0},
        {"exit:7", 7},
#ifndef _WIN32
        // Windows programs end with codes only, never by a signal.
        {"raise:15", 143},
#endif
        {"\"exit:0\"", 0},
    };
    for (const auto& r : runs) {
        launcher.Arguments = Wide(r.arguments);
        ASSERT_EQ(launcher.Run(1), 0) << r.arguments;
        EXPECT_EQ(launcher.ExitCode, r.exitCode) << r.arguments;
    }

    // After a run that returned 0, a program that cannot be started must not
    // leave that 0 behind for the job to count as built.
    const std::string missing = dir.file("no such dir/wdIndexerW");
    launcher.SetProgram(Wide(missing));
    launcher.Arguments = Wide("/t \"x\"");
    // A failed start returns -1 and resets ExitCode to -1 instead of keeping the 0 from the last
    // run. LastError holds the errno value, and ErrorText joins the program path with the system
    // message.
    EXPECT_EQ(launcher.Run(1), -1);
    EXPECT_EQ(launcher.ExitCode, -1);
    EXPECT_EQ(launcher.Started(), 0);
    EXPECT_EQ(launcher.LastError(), ENOENT);
    const std::string text = launcher.ErrorText().str();
#ifdef _WIN32
    // The program's name gains ".exe"; the reason is in the system's words.
    EXPECT_EQ(text.rfind("The program \"" + missing + ".exe\" could not be started: ", 0), 0u)
        << text;
#else
    EXPECT_EQ(text,
              "The program \"" + missing + "\" could not be started: No such file or directory");
#endif
    EXPECT_EQ(launcher.ProcessId(), 0);
    EXPECT_FALSE(launcher.HasProcess());
    // After a failed start, Close finds nothing to close and returns 0.
    EXPECT_EQ(launcher.Close(0, 0), 0);

    // A working folder that is gone is a failed start too.
    launcher.SetProgram(Wide(kBin + "/window_child"));
    // A working folder that does not exist also makes Run return -1, with ENOENT and ExitCode -1.
    launcher.WorkingFolder = Wide(dir.file("gone"));
    launcher.Arguments = Wide("exit:0");
    EXPECT_EQ(launcher.Run(1), -1);
    EXPECT_EQ(launcher.LastError(), ENOENT);
    EXPECT_EQ(launcher.ExitCode, -1);
}

// Run(1) blocks on the worker thread while the main thread polls FindWindow, and WindowTitle shows
// the last title the child set. Close(0, 0) returns 1 once it has sent the request; the child then
// exits with 3 and Run returns 0.
TEST(CProgramLauncherTest, CloseFromAnotherThreadWhileTheWorkerWaits) {
    TempDir dir;
    CProgramLauncher launcher;
    launcher.SetProgram(Wide(kBin + "/window_child"));
    launcher.Arguments = Wide(
        "\"title:wdIndexerW - case7003_index (0%)\" \"title:wdIndexerW - case7003_index (45%)\" "
        "wait");
    // -2 means Run has not returned yet; the value is only read after join.
    int32_t runResult = -2;
    std::thread worker([&] { runResult = launcher.Run(1); });

    // The dialog's side: the window appears with the latest title.
    ASSERT_TRUE(Eventually([&] {
        return CProgramLauncher::WindowTitle(launcher.FindWindow()) ==
               u"wdIndexerW - case7003_index (45%)";
    }));
    const CProgramLauncher::WindowHandle window = launcher.FindWindow();
    EXPECT_EQ(CProgramLauncher::GetWindowForProcess(launcher.ProcessId()), window);
    EXPECT_TRUE(CProgramLauncher::WindowExists(window));
    EXPECT_EQ(launcher.Close(0, 0), 1);
    worker.join();

    EXPECT_EQ(runResult, 0);
    EXPECT_EQ(launcher.ExitCode, 3);
    // Once the child has ended, its old handle reports no window and an empty title, and Close has
    // nothing left to act on.
    EXPECT_FALSE(CProgramLauncher::WindowExists(window));
    EXPECT_EQ(CProgramLauncher::WindowTitle(window), u"");
    EXPECT_EQ(launcher.FindWindow(), 0u);
    EXPECT_EQ(launcher.Close(0, 0), 0);
}

TEST(CProgramLauncherTest, CloseSendsNothingWhileTheProgramHasNoWindow) {
    TempDir dir;
    const std::string go = dir.file("go");
    const std::string ready = dir.file("ready");
    CProgramLauncher launcher;
    launcher.SetProgram(Wide(kBin + "/window_child"));
    // touch and await hold the child at a point before it creates its window, so the test controls
    // when the window appears.
    launcher.Arguments = Wide("\"touch:" + ready + "\" \"await:" + go + "\" title:late wait");
    ASSERT_EQ(launcher.Run(0), 0);
    ASSERT_TRUE(Eventually([&] { return Exists(ready); })) << "the child never got going";

    // No window yet: Close finds none and sends nothing (a close request
    // now would make the child exit with code 8).
    EXPECT_EQ(launcher.FindWindow(), 0u);
    // Close returns 0 and the process keeps running.
    EXPECT_EQ(launcher.Close(0, 1), 0);
    EXPECT_TRUE(launcher.HasProcess());

    dir.write("go", "");
    ASSERT_TRUE(Eventually([&] { return launcher.FindWindow() != 0; })) << "no window appeared";
    EXPECT_EQ(launcher.Close(0, 0), 1);
    launcher.WaitForExit();
    EXPECT_EQ(launcher.ExitCode, 3);
}

// The child ignores the close request, yet Close(100, 1) is expected to end it and return 1, with
// the child's exit code reading 1.
TEST(CProgramLauncherTest, ForcedCloseEndsAProgramThatIgnoresTheRequest) {
    CProgramLauncher launcher;
    launcher.SetProgram(Wide(kBin + "/window_child"));
    launcher.Arguments = Wide("ignore-term title:stubborn wait");
    ASSERT_EQ(launcher.Run(0), 0);
    ASSERT_TRUE(Eventually([&] { return launcher.FindWindow() != 0; })) << "no window appeared";
    EXPECT_EQ(launcher.Close(100, 1), 1);
    launcher.WaitForExit();
    EXPECT_EQ(launcher.ExitCode, 1);
    EXPECT_FALSE(launcher.HasProcess());
}

}  // namespace
