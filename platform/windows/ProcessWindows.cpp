/*
 * Starts one child program with CreateProcessW and then answers questions about it through the
 * process handle kept in a shared ChildState. Start turns the UTF-8 executable, arguments and
 * folder into wide strings, builds a quoted command line, and lets the child inherit only copies
 * of the three standard handles, through a handle-list attribute. After that, Id, Wait, HasEnded,
 * ExitCode and Terminate act on the kept handle, while RequestClose, HasWindow and WindowTitle
 * look the child's window up again through ProcessWindow on each call. Until Start succeeds, each
 * of these returns its empty result: false, 0, -1 or an empty string.
 */
#include <windows.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/CommandLine.h"
#include "platform/Process.h"
#include "platform/ProcessWindow.h"
#include "platform/windows/Wide.h"

// The process handle of one started child. It is kept open for the object's
// whole life, so the process id cannot be reused while we may signal it.
class ChildState {
  public:
    ChildState(HANDLE process, DWORD id) : process_(process), id_(id) {}
    ~ChildState() { CloseHandle(process_); }
    ChildState(const ChildState&) = delete;
    ChildState& operator=(const ChildState&) = delete;

    HANDLE process() const { return process_; }
    DWORD id() const { return id_; }
    // Polls with a zero timeout. Only WAIT_OBJECT_0, a signalled handle, counts as ended, so a
    // timeout or a failed wait both read as still running.
    bool Ended() const { return WaitForSingleObject(process_, 0) == WAIT_OBJECT_0; }

  private:
    // Owned by this object and closed once, by the destructor; copying is deleted so that no
    // second object closes the same handle.
    HANDLE process_;
    DWORD id_;
};

namespace {

// The command line the child parses back into `arguments` by the C
// run-time's rules: every argument quoted as CommandLine::Quote does.
std::wstring BuildCommandLine(const std::vector<std::string>& arguments) {
    std::string line;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) line += ' ';
        line += CommandLine::Quote(arguments[i]);
    }
    return Wide::FromUtf8(line);
}

// An inheritable copy of one standard handle, or nullptr when there is none.
HANDLE InheritableCopy(DWORD which) {
    HANDLE original = GetStdHandle(which);
    if (original == nullptr || original == INVALID_HANDLE_VALUE) return nullptr;
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), original, GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
        return nullptr;
    }
    return copy;
}

}  // namespace

Process::Process() = default;
Process::~Process() = default;

int Process::Start(const std::string& executable, const std::vector<std::string>& arguments,
                   const std::string& workingFolder) {
    // A Process starts at most one child. A second Start returns EBUSY and leaves the first
    // child's state as it was.
    if (state_) return EBUSY;
    std::wstring application = Wide::FromUtf8(executable);
    for (wchar_t& c : application) {
        if (c == L'/') c = L'\\';
    }
    // A program named without its suffix is found with it, as the system's
    // own search does for a command name.
    if (!application.empty() && GetFileAttributesW(application.c_str()) == INVALID_FILE_ATTRIBUTES) {
        // Only the last path part is checked for a dot. For "C:\tools.d\run" the search starts at
        // the last backslash and finds no dot in "\run", so ".exe" is added; "run.bat" is kept as
        // it is.
        const size_t slash = application.find_last_of(L'\\');
        if (application.find(L'.', slash == std::wstring::npos ? 0 : slash) == std::wstring::npos) {
            application += L".exe";
        }
    }
    std::wstring commandLine = BuildCommandLine(arguments);
    std::wstring folder = Wide::FromUtf8(workingFolder);
    for (wchar_t& c : folder) {
        if (c == L'/') c = L'\\';
    }
    if (!folder.empty()) {
        DWORD attributes = GetFileAttributesW(folder.c_str());
        // A missing or unreadable folder is reported as the mapped errno before anything is
        // started, so CreateProcessW never runs with a bad folder.
        if (attributes == INVALID_FILE_ATTRIBUTES) return Wide::ErrnoOf(GetLastError());
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return ENOTDIR;
    }

    // The child inherits our standard streams and no other handle.
    HANDLE handles[3] = {InheritableCopy(STD_INPUT_HANDLE), InheritableCopy(STD_OUTPUT_HANDLE),
                         InheritableCopy(STD_ERROR_HANDLE)};
    std::vector<HANDLE> inherited;
    for (HANDLE h : handles) {
        if (h != nullptr) inherited.push_back(h);
    }
    SIZE_T listSize = 0;
    // This call only measures: given a null list it reports in listSize the bytes that a list of
    // one attribute needs.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
    std::vector<char> listMemory(listSize);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listMemory.data());
    // The list is used only when at least one standard handle was copied. With none,
    // bInheritHandles is false and the plain STARTUPINFO is passed.
    bool haveList = !inherited.empty() && InitializeProcThreadAttributeList(list, 1, 0, &listSize) &&
                    UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                              inherited.data(), inherited.size() * sizeof(HANDLE),
                                              nullptr, nullptr);

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    // Makes the child use the copies below. A null entry leaves that stream of the child without a
    // handle.
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = handles[0];
    startup.StartupInfo.hStdOutput = handles[1];
    startup.StartupInfo.hStdError = handles[2];
    if (haveList) startup.lpAttributeList = list;
    PROCESS_INFORMATION info{};
    BOOL started = CreateProcessW(
        application.c_str(), commandLine.data(), nullptr, nullptr, !inherited.empty(),
        CREATE_UNICODE_ENVIRONMENT | (haveList ? EXTENDED_STARTUPINFO_PRESENT : 0), nullptr,
        folder.empty() ? nullptr : folder.c_str(), &startup.StartupInfo, &info);
    // Read at once, because the cleanup calls below may overwrite the thread's last error.
    DWORD error = GetLastError();
    if (haveList) DeleteProcThreadAttributeList(list);
    // The parent closes its copies whether or not the start worked: the child holds its own
    // inherited ones, and keeping them would leak three handles per Start.
    for (HANDLE h : inherited) CloseHandle(h);
    if (!started) return Wide::ErrnoOf(error);
    // The thread handle is not needed. The process handle is handed to ChildState, which closes
    // it.
    CloseHandle(info.hThread);
    state_ = std::make_shared<ChildState>(info.hProcess, info.dwProcessId);
    return 0;
}

int32_t Process::Id() const {
    return state_ ? static_cast<int32_t>(state_->id()) : 0;
}

bool Process::Wait(int32_t timeoutMs) {
    if (!state_) return false;
    // A negative timeout waits without limit and 0 only polls. The result is true only if the
    // process ended within the limit.
    DWORD limit = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
    return WaitForSingleObject(state_->process(), limit) == WAIT_OBJECT_0;
}

bool Process::HasEnded() const {
    return state_ && state_->Ended();
}

int32_t Process::ExitCode() const {
    // -1 until the process has ended, so STILL_ACTIVE is never returned as a code. A child that
    // exits with 0xFFFFFFFF also reads as -1 after the cast.
    if (!state_ || !state_->Ended()) return -1;
    DWORD code = 0;
    if (!GetExitCodeProcess(state_->process(), &code)) return -1;
    return static_cast<int32_t>(code);
}

bool Process::Terminate(int32_t exitCode) {
    // An ended child gives false without calling TerminateProcess.
    if (!state_ || state_->Ended()) return false;
    return TerminateProcess(state_->process(), static_cast<UINT>(exitCode)) != 0;
}

bool Process::RequestClose() {
    if (!state_ || state_->Ended()) return false;
    // ForProcess gives 0 while the child has no program window, and PostClose of 0 finds no
    // window, so the request fails at once instead of waiting for one.
    return ProcessWindow::PostClose(ProcessWindow::ForProcess(Id()));
}

bool Process::HasWindow() const {
    return state_ && !state_->Ended() && ProcessWindow::ForProcess(Id()) != 0;
}

std::string Process::WindowTitle() const {
    if (!state_ || state_->Ended()) return std::string();
    return ProcessWindow::Title(ProcessWindow::ForProcess(Id()));
}

uint64_t Process::WindowHandle() const {
    // The handle of the child's window, whether it has made it yet or not.
    return state_ ? (1ULL << 63) | state_->id() : 0;
}
