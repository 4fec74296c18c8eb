#include <windows.h>

#include <string>
#include <string_view>

#include "platform/ProcessWindow.h"
#include "platform/windows/ProgramWindowClass.h"
#include "platform/windows/Wide.h"

namespace {

struct Search {
    DWORD processId = 0;
    HWND found = nullptr;
};

// The process's window is the one its window channel made; the others it
// owns (the input method's, say) are passed over.
BOOL CALLBACK MatchProcess(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<Search*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId) return TRUE;
    wchar_t windowClass[64] = {};
    const int n = GetClassNameW(window, windowClass, 64);
    if (n <= 0 || std::wstring_view(windowClass, static_cast<size_t>(n)) != kProgramWindowClass) {
        return TRUE;
    }
    search->found = window;
    return FALSE;
}

// A handle names the top-level window of one process: its id with the top
// bit set. It exists before the program has made its window and stays the
// same while the program runs, as a caller that asks early expects; each use
// looks the window up again.
constexpr ProcessWindow::Handle kProcessBit = 1ULL << 63;

HWND FindWindowOf(DWORD processId) {
    Search search;
    search.processId = processId;
    EnumWindows(MatchProcess, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WindowOf(ProcessWindow::Handle handle) {
    if ((handle & kProcessBit) == 0) return nullptr;
    return FindWindowOf(static_cast<DWORD>(handle & 0xFFFFFFFFULL));
}

}  // namespace

ProcessWindow::Handle ProcessWindow::ForProcess(int32_t processId) {
    if (processId <= 0) return 0;
    if (FindWindowOf(static_cast<DWORD>(processId)) == nullptr) return 0;
    return kProcessBit | static_cast<uint32_t>(processId);
}

bool ProcessWindow::Exists(Handle window) {
    return WindowOf(window) != nullptr;
}

std::string ProcessWindow::Title(Handle window) {
    HWND found = WindowOf(window);
    if (found == nullptr) return std::string();
    wchar_t text[260] = {};
    int n = GetWindowTextW(found, text, 260);
    return n > 0 ? Wide::ToUtf8(std::wstring_view(text, static_cast<size_t>(n))) : std::string();
}

bool ProcessWindow::PostClose(Handle window) {
    HWND found = WindowOf(window);
    return found != nullptr && PostMessageW(found, WM_CLOSE, 0, 0) != 0;
}
