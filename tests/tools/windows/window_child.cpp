// window_child, Windows form: a child program for launcher tests that does
// what its arguments say, in order:
//   title:TEXT   shows TEXT as its window title
//   other-window:TEXT  makes another top-level window titled TEXT, as the
//                system makes for a process (the input method's "Default
//                IME", say): a window that is not the program's own
//   touch:FILE   creates FILE (tells the test it got this far)
//   ignore-term  ignores the close request from now on
//   await:FILE   waits until FILE exists; exits with code 8 when the close
//                request comes first (or 9 after a minute)
//   wait         waits for the close request, then exits with code 3 (code 4
//                when none came within a minute, so a broken test cannot hang)
//   exit:N       exits with code N
// The close request is WM_CLOSE to its window (or Ctrl-C at its console).
// "crlf:" and "raise:" of the POSIX form write to a pipe and raise signals,
// which a Windows program does not have: they end it with code 7, as any
// unknown command does. Without a final exit it exits with code 0.
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/StopSignal.h"
#include "platform/WindowChannel.h"

namespace {

bool gIgnoreClose = false;

bool CloseRequested() {
    return !gIgnoreClose && StopSignal::Requested();
}

}  // namespace

int main(int argc, char** argv) {
    StopSignal::Install();
    for (int i = 1; i < argc; ++i) {
        std::string command = argv[i];
        if (command.rfind("title:", 0) == 0) {
            if (!WindowChannel::SetTitle(command.substr(6))) return 5;
        } else if (command.rfind("other-window:", 0) == 0) {
            const std::string text = command.substr(13);
            const std::wstring title(text.begin(), text.end());
            if (CreateWindowExW(0, L"STATIC", title.c_str(), WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr) == nullptr) {
                return 6;
            }
        } else if (command.rfind("touch:", 0) == 0) {
            std::ofstream(command.substr(6)) << "ready\n";
        } else if (command == "ignore-term") {
            gIgnoreClose = true;
        } else if (command.rfind("await:", 0) == 0) {
            const std::string file = command.substr(6);
            int tick = 0;
            while (!std::ifstream(file) && !CloseRequested() && tick++ < 6000) Sleep(10);
            if (CloseRequested()) return 8;
            if (!std::ifstream(file)) return 9;
        } else if (command == "wait") {
            for (int tick = 0; tick < 600 && !CloseRequested(); ++tick) Sleep(100);
            return CloseRequested() ? 3 : 4;
        } else if (command.rfind("exit:", 0) == 0) {
            return std::atoi(command.c_str() + 5);
        } else {
            return 7;
        }
    }
    return 0;
}
