// A Linux process's memory as the kernel counts it for that process alone.
#pragma once

#include <fstream>
#include <string>
#include <sys/types.h>

namespace kalmo::test {

// The peak resident memory of the running process so far, in bytes (VmHWM); 0 once it has ended. Unlike the
// peak that wait4 reports at the end, it leaves out the memory shared with the parent before the exec.
inline long PeakMemory(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("VmHWM:")) {
            return std::stol(line.substr(6)) * 1024;
        }
    }
    return 0;
}

} // namespace kalmo::test
