#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace kalmo {

// The end of a wait of the given time on the steady clock: the clock's end for a negative time (no limit) or
// for one so long that it would pass the clock's end.
inline std::chrono::steady_clock::time_point DeadlineAfter(std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point now = Clock::now();
    if (timeout.count() < 0 ||
        timeout >= std::chrono::duration_cast<std::chrono::milliseconds>(Clock::time_point::max() - now)) {
        return Clock::time_point::max();
    }
    return now + timeout;
}

// The whole milliseconds left until deadline, rounded up, between 0 and limit: a system wait takes no more
// than limit at once, and a longer one waits again for the rest.
inline std::int64_t MillisecondsLeft(std::chrono::steady_clock::time_point deadline, std::int64_t limit) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return std::clamp<std::int64_t>(left.count(), 0, limit);
}

} // namespace kalmo
