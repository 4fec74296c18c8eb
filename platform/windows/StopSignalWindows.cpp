/*
 * Keeps one process-wide stop flag that console control events, Request and the end of the parent
 * process set and that Requested reads; nothing in this code clears it.
 */
#include <windows.h>
#include <tlhelp32.h>

#include <atomic>
#include <thread>

#include "platform/StopSignal.h"

namespace {

std::atomic<int> gStopRequested{0};

// The system calls this handler on a thread of its own. Returning TRUE marks these events as
// handled, so the default handler, which would end the process at once, does not run for them.
BOOL WINAPI OnConsoleControl(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            gStopRequested.store(1, std::memory_order_relaxed);
            return TRUE;
        default:
            return FALSE;
    }
}

// Walks a snapshot of all processes to find this process's own entry. Gives 0 when the snapshot
// fails or the entry is not found.
DWORD ParentProcessId() {
    const DWORD self = GetCurrentProcessId();
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    DWORD parent = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == self) {
            parent = entry.th32ParentProcessID;
            break;
        }
    }
    CloseHandle(snapshot);
    return parent;
}

}  // namespace

namespace StopSignal {

void Install() {
    // Ctrl-C and Ctrl-Break at the console, and the console's closing, ask
    // for the stop; the close message of the program's window does the same
    // (WindowChannel).
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

void InstallOnParentExit() {
    const DWORD parentId = ParentProcessId();
    // SYNCHRONIZE is the only access that waiting needs.
    HANDLE parent = parentId != 0 ? OpenProcess(SYNCHRONIZE, FALSE, parentId) : nullptr;
    // With no parent found (id 0) nothing is requested; a parent id that is found but cannot be
    // opened counts as an ended parent.
    if (parent == nullptr) {
        // The starter has already ended.
        if (parentId != 0) Request();
        return;
    }
    // The detached thread owns the handle: it waits until the parent ends, closes the handle, then
    // requests the stop.
    std::thread([parent] {
        WaitForSingleObject(parent, INFINITE);
        CloseHandle(parent);
        Request();
    }).detach();
}

bool Requested() {
    return gStopRequested.load(std::memory_order_relaxed) != 0;
}

void Request() {
    gStopRequested.store(1, std::memory_order_relaxed);
}

}  // namespace StopSignal
