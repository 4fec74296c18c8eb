// Process: one child process that we start, without a shell, with its own
// argument list and current folder; its end, its exit code and its window.
// A child gets a window channel: a pipe whose write end it finds in the
// environment variable WENDRAKE_WINDOW_FD (see WindowChannel). Once the child
// has written a line there it has a window, titled with its latest complete
// line, for as long as it runs.
//
// Owned by whoever starts the child. Start is called once, by the owner;
// Wait, HasEnded, ExitCode, Terminate, RequestClose and the window queries
// may be called from any thread at the same time. Every finished child is
// reaped, whether anyone waits or not, and a child is signalled only while it
// has not been reaped, so a pid that the system may have reused is never
// signalled. Destroying the object does not end a running child.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PlatformConstants.h"

class ChildState;

class Process {
  public:
    // The name of the variable that names the window channel's descriptor.
    static constexpr const char* kWindowFdVariable = "WENDRAKE_WINDOW_FD";
    // What program file names end in on this platform.
    static constexpr const char* kExecutableSuffix = PlatformConstants::kExecutableSuffix;

    Process();
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Starts the program file `executable` (taken as it is: no search path)
    // with `arguments` as its argument list (the first is the program name it
    // sees) in `workingFolder` (empty: ours). The child inherits our
    // environment and standard streams, its window channel, and no other
    // descriptor. Returns 0 when the program runs, otherwise the system's
    // error number (a missing program, a folder that cannot be entered...);
    // then there is no child. Only the first call on an object starts one.
    int Start(const std::string& executable, const std::vector<std::string>& arguments,
              const std::string& workingFolder);

    bool Started() const { return state_ != nullptr; }
    // The child's process id; 0 when none was started. Kept after it ends.
    int32_t Id() const;

    // Waits until the child has ended, at most `timeoutMs` milliseconds
    // (negative: without limit). True when it has ended; false on time-out
    // or when none was started.
    bool Wait(int32_t timeoutMs);
    bool HasEnded() const;
    // The exit status of an ended child; 128 + N when signal N ended it.
    // -1 while it runs, when none was started, or when its status was lost.
    int32_t ExitCode() const;

    // Kills the child (SIGKILL) when it has not ended; the exit code then
    // reads `exitCode`. True when the signal was sent.
    bool Terminate(int32_t exitCode);
    // Asks the child to close (SIGTERM), only when it has a window.
    // True when the request was sent.
    bool RequestClose();

    bool HasWindow() const;
    // The latest complete line the child wrote to its channel (at most 259
    // characters), while it has a window; otherwise "".
    std::string WindowTitle() const;
    // The handle of its window as ProcessWindow knows it; 0 when none was
    // started. The handle stays the same for the child's whole life.
    uint64_t WindowHandle() const;

  private:
    std::shared_ptr<ChildState> state_;
};
