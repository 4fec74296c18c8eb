#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>

#include "platform/StopSignal.h"

namespace {
// The one flag a signal handler may touch: lock-free and async-signal-safe.
std::atomic<int> gStopRequested{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnStopSignal(int) {
    gStopRequested.store(1, std::memory_order_relaxed);
}
}  // namespace

namespace StopSignal {

void Install() {
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // Restart interrupted reads and writes: the libraries we call do not
    // expect EINTR, and the flag is polled between documents anyway.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // A starter may hand its blocked signals down; a stop sent early (even
    // before this point) waits blocked and is delivered here instead of
    // being lost or ending the program outright.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
}

void InstallOnParentExit() {
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The starter may have ended before the request was in place.
    if (::getppid() != parent) Request();
}

bool Requested() {
    return gStopRequested.load(std::memory_order_relaxed) != 0;
}

void Request() {
    gStopRequested.store(1, std::memory_order_relaxed);
}

}  // namespace StopSignal
