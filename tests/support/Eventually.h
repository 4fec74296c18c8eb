// Eventually: waits for what another process or thread brings about,
// looking every 10 ms and giving up after 30 s, so a broken build fails
// instead of hanging. The result is the condition's last answer.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

inline bool Eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 3000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}
