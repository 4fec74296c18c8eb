#include "indexing/CThreadedTask.h"

#include <exception>
#include <system_error>
#include <thread>

void CThreadedTask::ThreadProc(CThreadedTask* task) {
    if (task == nullptr) return;
    task->CancelRequested = 0;
    task->Finished = 0;
    task->Started = 1;
    // An exception must not end the process from a thread nobody joins,
    // and the owner waits for Finished whatever happened.
    try {
        task->Run();
    } catch (const std::exception& e) {
        task->OnUnexpected(e.what());
    } catch (...) {
        task->OnUnexpected("unexpected failure");
    }
    task->Finished = 1;
}

int CThreadedTask::StartThread() {
    Started = 0;
    Finished = 0;
    try {
        std::thread(&CThreadedTask::ThreadProc, this).detach();
    } catch (const std::system_error&) {
        return -1;
    }
    return 0;
}
