// CProgramLauncher: starts another program with a command line, optionally
// waits for it and takes its exit code, finds the program's window (for its
// title and to ask it to close) and can end it. Programs are started without
// a shell: the command line is split into arguments by the quoting rules of
// the Windows C runtime (see CommandLine), so a quoted path with blanks,
// quotes or "$" in it is one argument and runs nothing.
//
// The job owns one launcher and runs the external indexer with it on its
// worker thread (SetProgram, the public fields, Run, WaitForExit). The
// dialog's thread may meanwhile call FindWindow, Close and the window
// queries on the same object: they touch only the process, never the
// fields, and a child is signalled only while it has not been reaped.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "foundation/DString.h"
#include "foundation/DWString.h"
#include "platform/ProcessWindow.h"

class Process;

class CProgramLauncher {
  public:
    using WindowHandle = ProcessWindow::Handle;  // 0: no window

    // WorkingFolder is the folder of the running executable; ExitCode is -1.
    CProgramLauncher();
    ~CProgramLauncher();
    CProgramLauncher(const CProgramLauncher&) = delete;
    CProgramLauncher& operator=(const CProgramLauncher&) = delete;

    DWString Program;        // path of the program to start
    DWString CommandLine;    // the full command line, built by Run
    DWString Arguments;      // the command line after the program, as given
    DWString WorkingFolder;  // current folder of the started program
    // Start without a window. Children show no desktop window here, and the
    // window channel (title, close request) works either way, so the flag
    // changes nothing on this platform.
    int32_t HideWindow = 0;
    // Exit code of the last waited run; -1 at construction and after a start
    // that failed (no exit code can be -1, so it never reads as success).
    int32_t ExitCode = -1;

    // Program = name, made absolute against WorkingFolder when it is
    // relative.
    void SetProgram(const DWString& name);

    // Builds CommandLine (the quoted Program, a blank, Arguments) and starts
    // the program with WorkingFolder as its current folder. With a non-zero
    // `wait`, returns after it has ended, with ExitCode set (WaitForExit).
    // Returns 0 when the program was started; -1 when it could not be: then
    // LastError holds the system's error number, ErrorText says what failed
    // and why, and ExitCode is -1.
    int32_t Run(int32_t wait);

    // Waits without time limit for the last started program to end, sets
    // ExitCode to its exit code (128 + N when signal N ended it; -1 when no
    // program is held) and lets go of the process. The process id is kept.
    void WaitForExit();

    // The window of the running child of ours with this process id, or 0.
    // Writes the handle found to the debugger output.
    static WindowHandle GetWindowForProcess(int32_t processId);
    // The window of the last started program, or 0.
    WindowHandle FindWindow() const;
    // True while the window's program runs.
    static bool WindowExists(WindowHandle window);
    // The window's title (at most 259 characters); empty when it is gone.
    static DWString WindowTitle(WindowHandle window);

    // True when Program's extension (the text after its last ".", when that
    // dot follows the last "\" and "/", and none when it holds "?") equals
    // `extension` without its leading dot, ignoring case.
    bool HasExtension(const char16_t* extension) const;

    // Asks the program's window to close (SIGTERM to the program), waits up
    // to `timeoutMs` for the program to end and, with `force` set, ends it
    // with exit code 1 when its window still exists. Returns 0 when there was
    // no window: then nothing is sent. Returns 1 when the request was sent.
    int32_t Close(int32_t timeoutMs, int32_t force);

    // Non-zero when the last start succeeded.
    int32_t Started() const;
    // The system's error number of the last failed start; 0 after a
    // successful one.
    int32_t LastError() const;
    // The text of the last failed start: "The program \"PATH\" could not be
    // started: REASON"; empty after a successful one.
    DString ErrorText() const;
    // The process id of the last started program; kept after it ends.
    int32_t ProcessId() const;
    // True from a successful start until WaitForExit.
    bool HasProcess() const;

  private:
    std::shared_ptr<Process> CurrentProcess() const;

    mutable std::mutex lock_;  // guards the members below
    std::shared_ptr<Process> process_;
    int32_t processId_ = 0;
    int32_t started_ = 0;
    int32_t lastError_ = 0;
    DString errorText_;
};
