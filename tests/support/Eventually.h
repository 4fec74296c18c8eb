// Eventually: the tests' one bounded wait, for what another process or
// thread brings about. It looks at the condition until it holds or the limit
// passes, and returns the condition's last answer; the caller asserts on it
// with a message that names what did not happen. The limit is generous (a
// minute unless told) so a machine running two suites at once still passes,
// yet a broken build fails instead of hanging. Between looks it sleeps a few
// milliseconds, or runs `between` (a dialog test pumps its events there).
// Header only and free of the test framework, so helper programs use it too.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

inline constexpr std::chrono::milliseconds kPatience = std::chrono::seconds(60);

inline bool Eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = kPatience,
                       const std::function<void()>& between = {}) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= end) return condition();
        if (between) {
            between();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
}
