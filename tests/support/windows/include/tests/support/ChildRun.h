// ChildRun, Windows form: runs one of our programs as a child process with
// its standard output and error captured in files, for tests that try a
// program the way a user would. Start returns at once; Wait, Kill and the
// captured texts follow. No shell is involved. The child gets a process
// group of its own, so Signal can send it the console's Ctrl-Break, the
// stop request a console program receives on Windows.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/CommandLine.h"
#include "tests/support/TempDir.h"

class ChildRun {
  public:
    ChildRun(const std::string& program, const std::vector<std::string>& args, const TempDir& dir)
        : program_(program),
          out_(dir.file("child-" + std::to_string(++count_) + ".out")),
          err_(out_.substr(0, out_.size() - 4) + ".err") {
        std::string application = program;
        const size_t slash = application.find_last_of("/\\");
        if (application.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos) {
            application += ".exe";
        }
        std::string line = CommandLine::Quote(program);
        for (const std::string& a : args) line += " " + CommandLine::Quote(a);
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                OPEN_EXISTING, 0, nullptr);
        HANDLE out = CreateFileW(Wide(out_).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                 CREATE_ALWAYS, 0, nullptr);
        HANDLE err = CreateFileW(Wide(err_).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                 CREATE_ALWAYS, 0, nullptr);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in;
        startup.hStdOutput = out;
        startup.hStdError = err;
        std::wstring commandLine = Wide(line);
        PROCESS_INFORMATION info{};
        if (CreateProcessW(Wide(application).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                           CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT, nullptr,
                           nullptr, &startup, &info)) {
            process_ = info.hProcess;
            id_ = info.dwProcessId;
            CloseHandle(info.hThread);
        }
        for (HANDLE h : {in, out, err}) {
            if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        }
    }
    ~ChildRun() {
        if (process_ != nullptr && !done_) {
            TerminateProcess(process_, 137);
            Wait();
        }
        if (process_ != nullptr) CloseHandle(process_);
    }

    bool Started() const { return process_ != nullptr; }
    // The exit code. A whole run of one of our programs may take minutes on
    // a loaded machine; one still going after `limit` has hung: it is
    // killed, the test fails saying so, and the result is -1.
    int Wait(std::chrono::milliseconds limit = std::chrono::minutes(4)) {
        if (done_ || process_ == nullptr) return code_;
        if (WaitForSingleObject(process_, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) {
            ADD_FAILURE() << program_ << " still running after "
                          << std::chrono::duration_cast<std::chrono::seconds>(limit).count()
                          << " s; killed";
            TerminateProcess(process_, 137);
            WaitForSingleObject(process_, INFINITE);
            done_ = true;
            return code_;
        }
        DWORD code = 0;
        GetExitCodeProcess(process_, &code);
        done_ = true;
        code_ = static_cast<int>(code);
        return code_;
    }
    // The stop request: Ctrl-Break to the child's process group.
    void Signal(int) {
        if (process_ != nullptr && !done_) GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, id_);
    }
    std::string Out() const { return TempDir::read(out_); }
    std::string Err() const { return TempDir::read(err_); }

  private:
    static std::wstring Wide(const std::string& text) {
        int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
        std::wstring out(n > 0 ? static_cast<size_t>(n - 1) : 0, L'\0');
        if (n > 1) MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), n);
        for (wchar_t& c : out) {
            if (c == L'/') c = L'\\';
        }
        return out;
    }

    static inline int count_ = 0;
    std::string program_;
    std::string out_;
    std::string err_;
    HANDLE process_ = nullptr;
    DWORD id_ = 0;
    bool done_ = false;
    int code_ = -1;
};
