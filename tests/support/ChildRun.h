// ChildRun: runs one of our programs as a child process with its standard
// output and error captured in files, for tests that try a program the way
// a user would. Start returns at once; Wait, Signal and the captured texts
// follow. No shell is involved.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "tests/support/Eventually.h"
#include "tests/support/TempDir.h"

extern char** environ;

class ChildRun {
  public:
    ChildRun(const std::string& program, const std::vector<std::string>& args, const TempDir& dir)
        : program_(program),
          out_(dir.file("child-" + std::to_string(++count_) + ".out")),
          err_(out_.substr(0, out_.size() - 4) + ".err") {
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> raw;
        for (std::string& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, raw.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ChildRun() {
        if (pid_ > 0 && !done_) {
            kill(pid_, SIGKILL);
            Wait();
        }
    }

    bool Started() const { return pid_ > 0; }
    // The exit code, or 128 + N for a child ended by signal N. A whole run of
    // one of our programs may take minutes on a loaded machine; one still
    // going after `limit` has hung: it is killed, the test fails saying so,
    // and the result is -1.
    int Wait(std::chrono::milliseconds limit = std::chrono::minutes(4)) {
        if (done_ || pid_ <= 0) return code_;
        int status = 0;
        if (!Eventually([&] { return Reaped(status, WNOHANG); }, limit)) {
            ADD_FAILURE() << program_ << " still running after "
                          << std::chrono::duration_cast<std::chrono::seconds>(limit).count()
                          << " s; killed";
            kill(pid_, SIGKILL);
            Reaped(status, 0);
            done_ = true;
            return code_;
        }
        done_ = true;
        if (status != kNoStatus)
            code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return code_;
    }
    void Signal(int signal) {
        if (pid_ > 0 && !done_) kill(pid_, signal);
    }
    std::string Out() const { return TempDir::read(out_); }
    std::string Err() const { return TempDir::read(err_); }

  private:
    // True once the child has ended (or cannot be waited for at all).
    bool Reaped(int& status, int options) {
        for (;;) {
            pid_t r = waitpid(pid_, &status, options);
            if (r == pid_) return true;
            if (r == 0) return false;
            if (errno != EINTR) {
                status = kNoStatus;
                return true;
            }
        }
    }

    static constexpr int kNoStatus = -1;  // no wait status can be all ones
    static inline int count_ = 0;
    std::string program_;
    std::string out_;
    std::string err_;
    pid_t pid_ = -1;
    bool done_ = false;
    int code_ = -1;
};
