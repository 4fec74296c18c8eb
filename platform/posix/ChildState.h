// ChildState: what we know of one child process we started: its pid, whether
// it has been reaped and its exit code, and the window title it last wrote to
// its window channel. Shared (by shared_ptr) between the Process object, the
// table of live children that window lookups search, and two detached
// threads: one reaps the child as soon as it ends (so no zombie is left even
// when nobody waits), one reads its title lines. The pid is reaped only while
// `lock` is held, so a holder of `lock` that sees `reaped` false may signal
// the pid safely: it is still our child, running or a zombie.
// Any thread; every field below the constructor is guarded by `lock`.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class ChildState : public std::enable_shared_from_this<ChildState> {
  public:
    // Takes ownership of the title pipe's read end and of both ends of the
    // wake pipe that tells the reader to stop.
    ChildState(pid_t pid, uint64_t window, int titleRead, int wakeRead, int wakeWrite);
    ~ChildState();
    ChildState(const ChildState&) = delete;
    ChildState& operator=(const ChildState&) = delete;

    // Enters the child in the table of live children and starts the reaper
    // and reader threads. Returns false when a thread could not be started;
    // the child is then killed and reaped here.
    bool Watch();

    // Sends `signal` when the child has not been reaped yet.
    bool Signal(int signal);
    // Sends SIGTERM when the child has a window (has written a line and has
    // not been reaped).
    bool RequestClose();
    bool IsReaped();
    bool HasWindow();
    std::string Title();

    // The live child (not yet reaped) with this window handle or pid, if any.
    // Lock order: the table's lock, then a child's `lock`, never the reverse.
    static std::shared_ptr<ChildState> FindWindow(uint64_t window);
    static std::shared_ptr<ChildState> FindProcess(pid_t pid);
    // A fresh window handle, never 0 and never given twice.
    static uint64_t NextWindowHandle();

    const pid_t pid;
    const uint64_t window;

    std::mutex lock;
    std::condition_variable ended;
    bool reaped = false;
    int32_t exitCode = -1;
    bool hasLine = false;
    std::string title;
    // Set by Terminate: the code to report when the child dies of SIGKILL.
    bool terminated = false;
    int32_t terminateCode = 0;

  private:
    void Reap();
    void ReadTitles();
    void TakeBytes(const char* bytes, size_t n);
    void Unregister();

    const int titleRead_;
    const int wakeRead_;
    const int wakeWrite_;
    std::string line_;  // the line being received (reader thread only)
};
