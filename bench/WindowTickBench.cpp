// Cost of one evaluation tick of the main window with many files on both sides.
//   kalmo_window_bench [ROUTE_LISTS [ITINERARIES]]     (default 10000 10000)
// The window runs offscreen on a route folder and a stand-in handheld of that many files each. Printed: the
// first tick (both lists filled), the steady tick (nothing new, the usual case), and a tick that rebuilds the
// handheld's list after a change there.

#include "delivery/HandheldLink.h"
#include "delivery/RouteDelivery.h"
#include "device/TPDAConnectThread.h"
#include "settings/IniFileStorage.h"
#include "tests/support/DeliveryAccess.h"
#include "window/qt/UDaveruroro.h"

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Converts a steady_clock span to fractional milliseconds for the wall-clock figures.
double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Processor time of the window's thread, which other processes on a busy machine do not inflate.
double ThreadCpuMilliseconds() {
    timespec now = {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct Sample {
    double wall;
    double cpu;
};

// Runs step once and returns its wall time and the calling thread's processor time. Work done by
// other threads during the step shows in wall but not in cpu.
template <typename Step> Sample Measure(Step step) {
    const auto start = Clock::now();
    const double cpuStart = ThreadCpuMilliseconds();
    step();
    return {Milliseconds(Clock::now() - start), ThreadCpuMilliseconds() - cpuStart};
}

// Polls condition and lets Qt deliver queued events between tries, so signals from other threads
// can change what condition reads. Returns false once the deadline has passed without success.
template <typename Condition> bool WaitUntil(Condition condition, std::chrono::seconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Writes count one-byte files named like "Route 00042.txt"; the zero-padded digits keep names in
// creation order up to 99999 files.
void MakeFiles(const fs::path& folder, const char* stem, const char* extension, int count) {
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "%s %05d%s", stem, i, extension);
        std::ofstream(folder / name) << "x";
    }
}

// samples must not be empty. After sorting, the median is element size / 2 and p90 is element size
// * 9 / 10. With 200 samples these are the 101st and 181st values; with one sample every figure is
// that sample.
void Report(const char* what, const std::vector<Sample>& samples) {
    std::vector<double> wall;
    std::vector<double> cpu;
    for (const Sample& sample : samples) {
        wall.push_back(sample.wall);
        cpu.push_back(sample.cpu);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("%-34s wall: median %6.2f  p90 %6.2f  max %6.2f ms; processor: median %6.2f  max %6.2f ms"
                "  (%zu ticks)\n",
                what, wall[wall.size() / 2], wall[wall.size() * 9 / 10], wall.back(), cpu[cpu.size() / 2],
                cpu.back(), samples.size());
}

} // namespace

int main(int argc, char** argv) {
    const int routeLists = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int itineraries = argc > 2 ? std::atoi(argv[2]) : 10000;
    std::setlocale(LC_ALL, "");
    // The last argument 0 keeps a platform the caller already set; otherwise Qt draws offscreen,
    // so no display is needed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);

    // mkdtemp replaces the XXXXXX in place, so afterwards scratch holds the created folder's real
    // name.
    std::string scratch = (fs::temp_directory_path() / "kalmo-tick-bench-XXXXXX").string();
    if (::mkdtemp(scratch.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path routes = fs::path(scratch) / "routes";
    const fs::path handheld = fs::path(scratch) / "handheld";
    MakeFiles(routes, "Route", ".txt", routeLists);
    MakeFiles(handheld / "SD CARD" / "ITN", "Tour", ".itn", itineraries);
    setenv("RAPI_DEVICE_ROOT", handheld.c_str(), 1);
    setenv("RAPI_CONNECT_DELAY_MS", "1", 1);

    int result = 0;
    {
        QApplication application(argc, argv);
        // The settings file in the scratch folder holds the route folder.
        std::ofstream(fs::path(scratch) / "Kalmo.ini")
            << "[Mainform]\r\nCB_DaveruroroPfad_Text=" << routes.string() << "\r\n";
        // The temporary ofstream above is flushed and closed at the end of its statement, so the
        // settings read here already contain the route folder.
        kalmo::IniFileStorage settings(scratch);
        kalmo::TForm1 form(settings);
        kalmo::TPDAConnectThread& monitor =
            kalmo::test::DeviceOf<kalmo::HandheldLink>(*form.Logic().Delivery()).Monitor();
        form.show();
        // With the timer stopped, ticks run only when the benchmark calls Ti_AuswertungTimer
        // itself, and no timer tick falls between measurements.
        form.Ti_Auswertung->stop();
        // Waits up to two minutes for the monitor to connect and list every itinerary, so no
        // measured tick sees a partial handheld list.
        if (!WaitUntil([&] { return monitor.Connected() && monitor.DeviceFiles().Count() == itineraries; },
                       std::chrono::seconds(120))) {
            std::fprintf(stderr, "the handheld's files were not listed in time\n");
            result = 1;
        } else {
            std::printf("%d route lists, %d itineraries on the handheld\n", routeLists, itineraries);
            const auto tick = [&form] { form.Logic().Ti_AuswertungTimer(); };
            // The first tick is measured alone because it fills both lists; the entry counts
            // printed next show the lists it built.
            Report("first tick, both lists filled", {Measure(tick)});
            std::printf("(lists: %d + %d entries)\n", form.PCFilesCLB->count(), form.PDAFileCLB->count());
            std::vector<Sample> steady;
            for (int i = 0; i < 200; ++i) {
                steady.push_back(Measure(tick));
            }
            Report("steady tick, nothing new", steady);
            std::vector<Sample> rebuild;
            for (int i = 0; i < 20; ++i) {
                // Setting the flag before each tick makes that tick rebuild the handheld list, as
                // after a change on the device.
                monitor.DeviceFilesChanged = true;
                rebuild.push_back(Measure(tick));
            }
            Report("tick rebuilding the handheld list", rebuild);
        }
    }
    // Runs after the block has destroyed the form and the application, on success and on timeout
    // alike.
    fs::remove_all(scratch);
    return result;
}
