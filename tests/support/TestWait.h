#pragma once

#include <chrono>
#include <thread>

namespace kalmo::test {

// Polls a condition until it holds or the deadline passes; the result is the condition's last value. The
// deadline is generous: it only bounds a test that has already failed.
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds deadline = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) {
            return condition();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace kalmo::test
