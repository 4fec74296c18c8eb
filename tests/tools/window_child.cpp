// window_child: a child program for launcher tests that does what its
// arguments say, in order:
//   title:TEXT   shows TEXT as its window title
//   crlf:TEXT    writes TEXT and CR LF straight to its window channel
//   touch:FILE   creates FILE (tells the test it got this far)
//   ignore-term  ignores SIGTERM from now on
//   await:FILE   waits until FILE exists; exits with code 8 when SIGTERM
//                comes first (or 9 after a minute)
//   wait         waits for SIGTERM, then exits with code 3 (code 4 when
//                none came within a minute, so a broken test cannot hang)
//   exit:N       exits with code N
//   raise:N      ends itself with signal N
// Without a final exit it exits with code 0.
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/WindowChannel.h"

namespace {

volatile sig_atomic_t g_terminated = 0;

void OnTerm(int) {
    g_terminated = 1;
}

}  // namespace

int main(int argc, char** argv) {
    struct sigaction action = {};
    action.sa_handler = OnTerm;
    sigaction(SIGTERM, &action, nullptr);

    for (int i = 1; i < argc; ++i) {
        std::string command = argv[i];
        if (command.rfind("title:", 0) == 0) {
            if (!WindowChannel::SetTitle(command.substr(6))) return 5;
        } else if (command.rfind("crlf:", 0) == 0) {
            const char* fd = std::getenv("WENDRAKE_WINDOW_FD");
            std::string line = command.substr(5) + "\r\n";
            if (fd == nullptr || write(std::atoi(fd), line.data(), line.size()) < 0) return 5;
        } else if (command.rfind("touch:", 0) == 0) {
            std::ofstream(command.substr(6)) << "ready\n";
        } else if (command == "ignore-term") {
            signal(SIGTERM, SIG_IGN);
        } else if (command.rfind("await:", 0) == 0) {
            const std::string file = command.substr(6);
            int tick = 0;
            while (!std::ifstream(file) && !g_terminated && tick++ < 6000) {
                timespec pause = {0, 10 * 1000 * 1000};
                nanosleep(&pause, nullptr);
            }
            if (g_terminated) return 8;
            if (!std::ifstream(file)) return 9;
        } else if (command == "wait") {
            for (int tick = 0; tick < 600 && !g_terminated; ++tick) {
                timespec pause = {0, 100 * 1000 * 1000};
                nanosleep(&pause, nullptr);
            }
            return g_terminated ? 3 : 4;
        } else if (command.rfind("exit:", 0) == 0) {
            return std::atoi(command.c_str() + 5);
        } else if (command.rfind("raise:", 0) == 0) {
            int signal = std::atoi(command.c_str() + 6);
            struct sigaction fallback = {};
            fallback.sa_handler = SIG_DFL;
            sigaction(signal, &fallback, nullptr);
            raise(signal);
            return 6;
        } else {
            return 7;
        }
    }
    return 0;
}
