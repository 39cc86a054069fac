// Runs the connection monitor alone in this process, as the program runs it, and reports what it costs:
//   kalmo_monitor_driver SECONDS [STOPS]
// The processor time of the whole process over SECONDS of monitoring (a share of one core), then STOPS times
// (default 20) a fresh monitor started and stopped at a random moment of its pass, with the time the stop
// took. Whether the remote API library is there, and which handheld it sees, is up to the caller (RAPI.DLL
// beside this program, RAPI_DEVICE_ROOT).
#include "bench/ProcessorTime.h"
#include "device/TPDAConnectThread.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

namespace {

using kalmo::bench::ProcessorSeconds;

using Clock = std::chrono::steady_clock;

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: kalmo_monitor_driver SECONDS [STOPS]\n");
        return 2;
    }
    const double seconds = std::strtod(argv[1], nullptr);
    const int stops = argc > 2 ? std::atoi(argv[2]) : 20;

    {
        kalmo::TPDAConnectThread monitor;
        const double processorBefore = ProcessorSeconds();
        const auto start = Clock::now();
        monitor.Start();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        const double processor = ProcessorSeconds() - processorBefore;
        std::printf(
            "monitor: %.3f%% of a core (%.3f s of processor time in %.1f s); connected %s, folder \"%s\", "
            "%d names\n",
            100.0 * processor / wall, processor, wall, monitor.Connected() ? "yes" : "no",
            monitor.DevicePath().c_str(), monitor.DeviceFiles().Count());
        monitor.Terminate();
        monitor.WaitFor();
    }

    std::mt19937 random(7);
    std::uniform_int_distribution<int> moment(0, 1600);
    std::vector<double> latencies;
    for (int i = 0; i < stops; ++i) {
        kalmo::TPDAConnectThread monitor;
        monitor.Start();
        std::this_thread::sleep_for(std::chrono::milliseconds(moment(random)));
        const auto begin = Clock::now();
        monitor.Terminate();
        monitor.WaitFor();
        latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
    }
    if (!latencies.empty()) {
        std::sort(latencies.begin(), latencies.end());
        std::printf("stop: median %.2f ms, slowest %.2f ms over %zu stops at random moments of a pass\n",
                    latencies[latencies.size() / 2], latencies.back(), latencies.size());
    }
    return 0;
}
