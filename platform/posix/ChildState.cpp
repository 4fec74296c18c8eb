#include "platform/posix/ChildState.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/Utf8.h"

namespace {

// A window title holds at most this many characters, as a title buffer of
// 260 units with its terminator would.
constexpr size_t kMaxTitleChars = 259;
// Bytes kept of one line while it arrives; enough for kMaxTitleChars
// characters of UTF-8, so an endless line cannot grow without bound.
constexpr size_t kMaxLineBytes = kMaxTitleChars * 4;

// The live children, searched by window lookups. Allocated once and never
// freed: detached reaper threads may still use it while the program ends.
struct ChildTable {
    std::mutex lock;
    std::vector<std::weak_ptr<ChildState>> children;
};

ChildTable& Table() {
    static ChildTable* table = new ChildTable;
    return *table;
}

std::string CutToTitle(std::string text) {
    text.resize(Utf8::PrefixOfCharacters(text, kMaxTitleChars));
    return text;
}

}  // namespace

ChildState::ChildState(pid_t pidIn, uint64_t windowIn, int titleRead, int wakeRead, int wakeWrite)
    : pid(pidIn),
      window(windowIn),
      titleRead_(titleRead),
      wakeRead_(wakeRead),
      wakeWrite_(wakeWrite) {}

ChildState::~ChildState() {
    // Both threads hold a reference until they end, so the child has been
    // reaped by now and closing the read end cannot hurt it with SIGPIPE.
    close(titleRead_);
    close(wakeRead_);
    close(wakeWrite_);
}

uint64_t ChildState::NextWindowHandle() {
    static std::atomic<uint64_t> next{0};
    return ++next;
}

bool ChildState::Watch() {
    {
        ChildTable& table = Table();
        std::lock_guard<std::mutex> guard(table.lock);
        std::erase_if(table.children,
                      [](const std::weak_ptr<ChildState>& w) { return w.expired(); });
        table.children.push_back(weak_from_this());
    }
    std::shared_ptr<ChildState> self = shared_from_this();
    try {
        std::thread([self] { self->Reap(); }).detach();
    } catch (const std::system_error&) {
        kill(pid, SIGKILL);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        {
            std::lock_guard<std::mutex> guard(lock);
            reaped = true;
        }
        Unregister();
        return false;
    }
    try {
        std::thread([self] { self->ReadTitles(); }).detach();
    } catch (const std::system_error&) {
        // The child runs and is reaped; it just shows no window.
    }
    return true;
}

void ChildState::Reap() {
    // Wait without reaping, so the pid stays ours (a zombie) until we reap it
    // below under the lock that signal senders hold.
    siginfo_t info{};
    int result;
    do {
        result = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
    } while (result < 0 && errno == EINTR);
    {
        std::lock_guard<std::mutex> guard(lock);
        int status = 0;
        pid_t got;
        do {
            got = waitpid(pid, &status, 0);
        } while (got < 0 && errno == EINTR);
        if (got == pid) {
            if (WIFEXITED(status)) {
                exitCode = WEXITSTATUS(status);
            } else if (WIFSIGNALED(status)) {
                int signal = WTERMSIG(status);
                exitCode = (terminated && signal == SIGKILL) ? terminateCode : 128 + signal;
            }
        }
        // Otherwise someone else reaped it (SIGCHLD ignored, say): it has
        // ended, with no code we can know.
        reaped = true;
    }
    ended.notify_all();
    Unregister();
    char wake = 1;
    while (write(wakeWrite_, &wake, 1) < 0 && errno == EINTR) {
    }
}

void ChildState::Unregister() {
    ChildTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    std::erase_if(table.children, [this](const std::weak_ptr<ChildState>& w) {
        std::shared_ptr<ChildState> child = w.lock();
        return !child || child.get() == this;
    });
}

void ChildState::ReadTitles() {
    char buffer[4096];
    for (;;) {
        pollfd fds[2] = {{titleRead_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        int ready = poll(fds, 2, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents != 0) return;  // reaped: the window is gone
        if (fds[0].revents == 0) continue;
        ssize_t got = read(titleRead_, buffer, sizeof buffer);
        if (got > 0) {
            TakeBytes(buffer, static_cast<size_t>(got));
        } else if (got == 0) {
            return;  // every writer has closed the channel
        } else if (errno != EINTR && errno != EAGAIN) {
            return;
        }
    }
}

void ChildState::TakeBytes(const char* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        char c = bytes[i];
        if (c != '\n') {
            if (line_.size() < kMaxLineBytes) line_ += c;
            continue;
        }
        if (!line_.empty() && line_.back() == '\r') line_.pop_back();
        std::string complete = CutToTitle(std::move(line_));
        line_.clear();
        std::lock_guard<std::mutex> guard(lock);
        title = std::move(complete);
        hasLine = true;
    }
}

bool ChildState::Signal(int signal) {
    std::lock_guard<std::mutex> guard(lock);
    if (reaped) return false;
    return kill(pid, signal) == 0;
}

bool ChildState::RequestClose() {
    std::lock_guard<std::mutex> guard(lock);
    if (reaped || !hasLine) return false;
    return kill(pid, SIGTERM) == 0;
}

bool ChildState::IsReaped() {
    std::lock_guard<std::mutex> guard(lock);
    return reaped;
}

bool ChildState::HasWindow() {
    std::lock_guard<std::mutex> guard(lock);
    return hasLine && !reaped;
}

std::string ChildState::Title() {
    std::lock_guard<std::mutex> guard(lock);
    return (hasLine && !reaped) ? title : std::string();
}

std::shared_ptr<ChildState> ChildState::FindWindow(uint64_t windowHandle) {
    if (windowHandle == 0) return nullptr;
    ChildTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    for (const auto& w : table.children) {
        std::shared_ptr<ChildState> child = w.lock();
        if (child && child->window == windowHandle && !child->IsReaped()) return child;
    }
    return nullptr;
}

std::shared_ptr<ChildState> ChildState::FindProcess(pid_t processId) {
    if (processId <= 0) return nullptr;
    ChildTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    for (const auto& w : table.children) {
        std::shared_ptr<ChildState> child = w.lock();
        if (child && child->pid == processId && !child->IsReaped()) return child;
    }
    return nullptr;
}
