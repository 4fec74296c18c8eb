// ChildRun: runs one of our programs as a child process with its standard
// output and error captured in files, for tests that try a program the way
// a user would. Start returns at once; Wait, Kill and the captured texts
// follow. No shell is involved.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/TempDir.h"

extern char** environ;

class ChildRun {
  public:
    ChildRun(const std::string& program, const std::vector<std::string>& args, const TempDir& dir)
        : out_(dir.file("child-" + std::to_string(++count_) + ".out")),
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
    // The exit code, or 128 + N for a child ended by signal N.
    int Wait() {
        if (done_ || pid_ <= 0) return code_;
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0) {
        }
        done_ = true;
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return code_;
    }
    void Signal(int signal) {
        if (pid_ > 0 && !done_) kill(pid_, signal);
    }
    std::string Out() const { return TempDir::read(out_); }
    std::string Err() const { return TempDir::read(err_); }

  private:
    static inline int count_ = 0;
    std::string out_;
    std::string err_;
    pid_t pid_ = -1;
    bool done_ = false;
    int code_ = -1;
};
