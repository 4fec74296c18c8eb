// CThreadedTask: base of work that runs on one worker thread. The owner
// starts a thread at ThreadProc with the task as argument and watches the
// Started and Finished flags; anyone may set CancelRequested, which the body
// polls. The flags are atomic words: one thread writes, the other polls.
#pragma once

#include <atomic>
#include <cstdint>

class CThreadedTask {
  public:
    CThreadedTask() = default;
    virtual ~CThreadedTask() = default;
    CThreadedTask(const CThreadedTask&) = delete;
    CThreadedTask& operator=(const CThreadedTask&) = delete;

    // The task's body, on the worker thread.
    virtual void Run() = 0;

    // Called on the worker thread when Run ends by an exception (out of
    // memory, say), before Finished is set: the task records the failure
    // where its owner looks for one. Must not throw.
    virtual void OnUnexpected(const char* /*what*/) noexcept {}

    // Thread entry: clears CancelRequested and Finished, sets Started, runs
    // the body, then sets Finished as its very last touch of the task, also
    // when the body ends by an exception (handed to OnUnexpected first).
    static void ThreadProc(CThreadedTask* task);

    // Starts a detached worker thread at ThreadProc; the Finished flag is
    // the handshake, the thread is never joined. Returns 0, or -1 when no
    // thread could be started.
    int StartThread();

    std::atomic<int32_t> CancelRequested{0};
    std::atomic<int32_t> Started{0};
    std::atomic<int32_t> Finished{0};
};
