#include "indexing/CProgramLauncher.h"

#include <cinttypes>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/PathUtils.h"
#include "platform/CommandLine.h"
#include "platform/Process.h"
#include "platform/SystemInfo.h"

namespace {

char16_t FoldAscii(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? c + (u'a' - u'A') : c;
}

}  // namespace

CProgramLauncher::CProgramLauncher() {
    std::string executable = SystemInfo::ExecutablePath();
    size_t cut = executable.find_last_of("\\/");
    if (cut != std::string::npos && cut > 0) executable.resize(cut);
    WorkingFolder = DWString(executable.c_str(), static_cast<int32_t>(executable.size()));
}

CProgramLauncher::~CProgramLauncher() = default;

void CProgramLauncher::SetProgram(const DWString& name) {
    DString program = name.ToUtf8();
    DString folder = WorkingFolder.ToUtf8();
    MakeAbsolute(program, folder.c_str());
    Program = DWString(program);
}

bool CProgramLauncher::HasExtension(const char16_t* extension) const {
    std::u16string_view program = Program.view();
    std::u16string_view own;
    size_t dot = program.rfind(u'.');
    size_t separator = program.find_last_of(u"\\/");
    if (dot != std::u16string_view::npos &&
        (separator == std::u16string_view::npos || dot > separator)) {
        own = program.substr(dot + 1);
        if (own.find(u'?') != std::u16string_view::npos) own = {};
    }
    std::u16string_view wanted = extension ? extension : u"";
    if (!wanted.empty() && wanted.front() == u'.') wanted.remove_prefix(1);
    if (own.size() != wanted.size()) return false;
    for (size_t i = 0; i < own.size(); ++i) {
        if (FoldAscii(own[i]) != FoldAscii(wanted[i])) return false;
    }
    return true;
}

int32_t CProgramLauncher::Run(int32_t wait) {
    CommandLine.Clear();
    // Programs are given the platform's executable suffix unless they name
    // it (or a batch file) already; here the suffix is empty and a program
    // file is used by its own name.
    const DWString suffix(Process::kExecutableSuffix);
    if (!suffix.IsEmpty() && !HasExtension(suffix.c_str()) && !HasExtension(u".bat")) {
        ChangeExtension(Program, suffix.c_str());
    }
    CommandLine.Append(u'"');
    CommandLine.Append(Program.c_str(), static_cast<int32_t>(Program.Length()));
    CommandLine.Append(u"\" ");
    CommandLine.Append(Arguments.c_str(), static_cast<int32_t>(Arguments.Length()));

    // The program file is the one named by Program, even when its path holds
    // a character the quoted command line cannot carry; the child sees it as
    // its program name as well.
    const std::string executable = Program.ToUtf8().str();
    std::vector<std::string> argv = ::CommandLine::Split(CommandLine.ToUtf8().view());
    if (argv.empty()) argv.emplace_back();
    argv[0] = executable;

    auto process = std::make_shared<Process>();
    int error = process->Start(executable, argv, WorkingFolder.ToUtf8().str());
    {
        std::lock_guard<std::mutex> guard(lock_);
        started_ = error == 0 ? 1 : 0;
        lastError_ = error;
        errorText_.Clear();
        if (error == 0) {
            process_ = process;
            processId_ = process->Id();
        } else {
            // The program is not running: what was held belongs to an older
            // run and must not be waited for or closed in this one's name.
            process_.reset();
            processId_ = 0;
            errorText_.Append("The program \"");
            errorText_.Append(executable);
            errorText_.Append("\" could not be started: ");
            errorText_.Append(std::system_category().message(error));
        }
    }
    if (error != 0) {
        ExitCode = -1;
        return -1;
    }
    if (wait != 0) WaitForExit();
    return 0;
}

void CProgramLauncher::WaitForExit() {
    std::shared_ptr<Process> process = CurrentProcess();
    ExitCode = -1;
    if (!process) return;
    process->Wait(-1);
    ExitCode = process->ExitCode();
    std::lock_guard<std::mutex> guard(lock_);
    if (process_ == process) process_.reset();
}

CProgramLauncher::WindowHandle CProgramLauncher::GetWindowForProcess(int32_t processId) {
    WindowHandle window = ProcessWindow::ForProcess(processId);
    char text[96];
    std::snprintf(text, sizeof text,
                  "CProgramLauncher::GetWindowForProcess finds hWindow = %" PRIx64 "\r\n", window);
    SystemInfo::DebugOutput(text);
    return window;
}

CProgramLauncher::WindowHandle CProgramLauncher::FindWindow() const {
    int32_t processId;
    std::shared_ptr<Process> process;
    {
        std::lock_guard<std::mutex> guard(lock_);
        processId = processId_;
        process = process_;
    }
    if (processId == 0) return 0;
    WindowHandle window = GetWindowForProcess(processId);
    // The id is kept after our program ends (and the process let go of by
    // WaitForExit); should another child of ours have been given the same id
    // since, its window is not ours to report or close.
    if (!process || window != process->WindowHandle()) return 0;
    return window;
}

bool CProgramLauncher::WindowExists(WindowHandle window) {
    return ProcessWindow::Exists(window);
}

DWString CProgramLauncher::WindowTitle(WindowHandle window) {
    std::string title = ProcessWindow::Title(window);
    return DWString(title.c_str(), static_cast<int32_t>(title.size()));
}

int32_t CProgramLauncher::Close(int32_t timeoutMs, int32_t force) {
    WindowHandle window = FindWindow();
    if (window == 0) return 0;
    ProcessWindow::PostClose(window);
    std::shared_ptr<Process> process = CurrentProcess();
    if (process && timeoutMs > 0) process->Wait(timeoutMs);
    if (force != 0 && process && ProcessWindow::Exists(window)) process->Terminate(1);
    return 1;
}

int32_t CProgramLauncher::Started() const {
    std::lock_guard<std::mutex> guard(lock_);
    return started_;
}

int32_t CProgramLauncher::LastError() const {
    std::lock_guard<std::mutex> guard(lock_);
    return lastError_;
}

DString CProgramLauncher::ErrorText() const {
    std::lock_guard<std::mutex> guard(lock_);
    return errorText_;
}

int32_t CProgramLauncher::ProcessId() const {
    std::lock_guard<std::mutex> guard(lock_);
    return processId_;
}

bool CProgramLauncher::HasProcess() const {
    return CurrentProcess() != nullptr;
}

std::shared_ptr<Process> CProgramLauncher::CurrentProcess() const {
    std::lock_guard<std::mutex> guard(lock_);
    return process_;
}
