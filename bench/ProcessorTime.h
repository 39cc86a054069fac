// The processor time this process has used, for the benchmarks that weigh what a monitor costs while idle.
#pragma once

#include <sys/resource.h>
#include <sys/time.h>

namespace kalmo::bench {

// User and system time of the whole process so far, in seconds.
inline double ProcessorSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

} // namespace kalmo::bench
