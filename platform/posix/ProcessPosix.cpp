/*
 * Starts a child program with posix_spawn and gives it the write end of a non-blocking "title"
 * pipe at descriptor 3, naming that number in an environment variable. The parent keeps the read
 * end and a second "wake" pipe, and hands them, with the pid and a new window handle, to a shared
 * ChildState whose Watch call must succeed before the Process keeps it. Every other method reads
 * or signals through that shared state under its lock. Before a successful Start they return their
 * empty value (0, false, -1 or ""), and a second Start is refused with EBUSY.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/Process.h"
#include "platform/posix/ChildState.h"

extern char** environ;

namespace {

// The descriptor number the child finds its window channel at.
constexpr int kChildWindowFd = 3;

// Owns the spawn file actions and attributes for a single spawn. Each is destroyed only if its
// init succeeded, and copying is deleted so each destroy runs once.
class SpawnSetup {
  public:
    SpawnSetup() {
        actionsOk_ = posix_spawn_file_actions_init(&actions_) == 0;
        attributesOk_ = posix_spawnattr_init(&attributes_) == 0;
    }
    ~SpawnSetup() {
        if (actionsOk_) posix_spawn_file_actions_destroy(&actions_);
        if (attributesOk_) posix_spawnattr_destroy(&attributes_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // Returns 0 or an error number.
    int Prepare(int windowFd, const std::string& workingFolder) {
        // If either init failed, nothing is added and the caller gets ENOMEM.
        if (!actionsOk_ || !attributesOk_) return ENOMEM;
        // In the child, dup2 onto descriptor 3 clears close-on-exec there, so the write end
        // survives the exec although the parent made it O_CLOEXEC.
        int error = posix_spawn_file_actions_adddup2(&actions_, windowFd, kChildWindowFd);
        // Whatever else is open here (descriptors of other threads, of
        // libraries that did not ask for close-on-exec) stays with us.
        if (error == 0)
            error = posix_spawn_file_actions_addclosefrom_np(&actions_, kChildWindowFd + 1);
        // An empty working folder leaves the child in the parent's current directory.
        if (error == 0 && !workingFolder.empty()) {
            error = posix_spawn_file_actions_addchdir_np(&actions_, workingFolder.c_str());
        }
        // The child starts with no blocked signals and the default action for
        // the ones it must be able to receive, whatever our threads changed.
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int s : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGCHLD}) sigaddset(&defaults, s);
        if (error == 0) error = posix_spawnattr_setsigmask(&attributes_, &none);
        if (error == 0) error = posix_spawnattr_setsigdefault(&attributes_, &defaults);
        // Without these two flags, posix_spawn ignores the mask and default set just stored.
        if (error == 0) {
            error = posix_spawnattr_setflags(&attributes_,
                                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        }
        return error;
    }

    const posix_spawn_file_actions_t* Actions() const { return &actions_; }
    const posix_spawnattr_t* Attributes() const { return &attributes_; }

  private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
    bool actionsOk_ = false;
    bool attributesOk_ = false;
};

// Copies our environment but drops every entry that starts with the window-fd variable's name and
// "=". It then appends one entry with the value 3, so the child sees exactly one value for that
// variable.
std::vector<std::string> ChildEnvironment() {
    std::vector<std::string> variables;
    const std::string prefix = std::string(Process::kWindowFdVariable) + "=";
    // A null environ yields an environment holding only the appended entry.
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0) variables.emplace_back(*e);
    }
    variables.push_back(prefix + std::to_string(kChildWindowFd));
    return variables;
}

// Returns pointers into the strings' own buffers, ending in nullptr as argv and envp require. The
// texts must outlive the result and must not be resized.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& t : texts) pointers.push_back(t.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Closes each end that is open and sets both to -1, so a second call does nothing.
void CloseBoth(int fds[2]) {
    if (fds[0] >= 0) close(fds[0]);
    if (fds[1] >= 0) close(fds[1]);
    fds[0] = fds[1] = -1;
}

}  // namespace

Process::Process() = default;

Process::~Process() = default;

int Process::Start(const std::string& executable, const std::vector<std::string>& arguments,
                   const std::string& workingFolder) {
    if (state_) return EBUSY;
    if (executable.empty()) return ENOENT;

    // Every descriptor made here is close-on-exec; the child gets the title
    // pipe's write end only through the dup2 of the spawn actions. The write
    // end is non-blocking so that a child is never held up by its title.
    int titlePipe[2] = {-1, -1};
    int wakePipe[2] = {-1, -1};
    if (pipe2(titlePipe, O_CLOEXEC | O_NONBLOCK) != 0) return errno;
    if (pipe2(wakePipe, O_CLOEXEC) != 0) {
        int error = errno;
        CloseBoth(titlePipe);
        return error;
    }
    // dup2(3, 3) changes nothing and would leave close-on-exec set on descriptor 3. A write end
    // that landed on 3 is therefore moved to the lowest free number above 3, for example 5.
    if (titlePipe[1] == kChildWindowFd) {
        // dup2 onto the same number would leave close-on-exec set.
        int moved = fcntl(titlePipe[1], F_DUPFD_CLOEXEC, kChildWindowFd + 1);
        if (moved < 0) {
            int error = errno;
            CloseBoth(titlePipe);
            CloseBoth(wakePipe);
            return error;
        }
        close(titlePipe[1]);
        titlePipe[1] = moved;
    }

    SpawnSetup setup;
    int error = setup.Prepare(titlePipe[1], workingFolder);
    pid_t pid = 0;
    if (error == 0) {
        std::vector<std::string> argv = arguments;
        // With no arguments given, the executable path becomes argv[0], so the child still
        // receives a program name.
        if (argv.empty()) argv.push_back(executable);
        std::vector<char*> argvPointers = Pointers(argv);
        std::vector<std::string> environment = ChildEnvironment();
        std::vector<char*> environmentPointers = Pointers(environment);
        // posix_spawn returns an error number instead of setting errno, so its result is passed
        // straight back like the others.
        error = posix_spawn(&pid, executable.c_str(), setup.Actions(), setup.Attributes(),
                            argvPointers.data(), environmentPointers.data());
    }
    close(titlePipe[1]);  // the child holds its own copy; EOF comes when it ends
    if (error != 0) {
        close(titlePipe[0]);
        CloseBoth(wakePipe);
        return error;
    }

    // The wake pipe's two ends and the title pipe's read end now belong to the ChildState.
    auto state = std::make_shared<ChildState>(pid, ChildState::NextWindowHandle(), titlePipe[0],
                                              wakePipe[0], wakePipe[1]);
    if (!state->Watch()) return EAGAIN;
    state_ = std::move(state);
    return 0;
}

int32_t Process::Id() const {
    // 0 before a successful Start.
    return state_ ? static_cast<int32_t>(state_->pid) : 0;
}

// A negative timeout waits until reaped and returns true. Otherwise the result is whether reaped
// became true within timeoutMs, so 0 just reports the current flag. The predicate forms absorb
// spurious wakeups.
bool Process::Wait(int32_t timeoutMs) {
    if (!state_) return false;
    std::unique_lock<std::mutex> guard(state_->lock);
    if (timeoutMs < 0) {
        state_->ended.wait(guard, [this] { return state_->reaped; });
        return true;
    }
    return state_->ended.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                  [this] { return state_->reaped; });
}

bool Process::HasEnded() const {
    return state_ && state_->IsReaped();
}

int32_t Process::ExitCode() const {
    if (!state_) return -1;
    std::lock_guard<std::mutex> guard(state_->lock);
    // -1 until the child has been reaped.
    return state_->reaped ? state_->exitCode : -1;
}

// The requested code and the terminated flag are stored under the lock before SIGKILL is sent.
// After reaping nothing is sent, because the pid may already belong to another process. The result
// is whether kill succeeded.
bool Process::Terminate(int32_t exitCode) {
    if (!state_) return false;
    std::lock_guard<std::mutex> guard(state_->lock);
    if (state_->reaped) return false;
    state_->terminated = true;
    state_->terminateCode = exitCode;
    return kill(state_->pid, SIGKILL) == 0;
}

bool Process::RequestClose() {
    return state_ && state_->RequestClose();
}

bool Process::HasWindow() const {
    return state_ && state_->HasWindow();
}

std::string Process::WindowTitle() const {
    return state_ ? state_->Title() : std::string();
}

uint64_t Process::WindowHandle() const {
    return state_ ? state_->window : 0;
}
