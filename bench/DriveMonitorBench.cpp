// What the drive monitor costs and how fast it notices a navigator, on FAT images mounted through FUSE in a
// mount namespace of this program's own (run as root):
//   kalmo_drive_bench [PLUGS] [IDLE_SECONDS] [PAIRS]
// 1. PLUGS (default 20) times a FAT image whose ITN folder is empty is mounted while the monitor runs: the
//    time from starting fusefat until the mount point serves, and until the monitor publishes the navigator
//    Connected; each then unmounted and awaited as gone.
// 2. Idle processor time of the monitor (the whole process, from getrusage) over IDLE_SECONDS (default 10)
//    with no navigator: with no other mount of this program's own, and with 20 unrelated tmpfs mounts, in
//    PAIRS (default 3) of both, one right after the other; then with a navigator plugged in (listed once a
//    second).
#include "bench/ProcessorTime.h"
#include "device/TDriveMonitor.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using kalmo::bench::ProcessorSeconds;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

dev_t DeviceOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_dev : 0;
}

void Fail(const std::string& what) {
    std::fprintf(stderr, "kalmo_drive_bench: %s\n", what.c_str());
    std::exit(1);
}

// fusefat in the foreground as a child that goes with this program.
pid_t StartFusefat(const fs::path& image, const fs::path& mountPoint) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl("/usr/bin/fusefat", "fusefat", "-s", "-f", "-o", "rw+", image.c_str(), mountPoint.c_str(),
                nullptr);
        ::_exit(127);
    }
    return child;
}

int g_busyEjects = 0;

// Unmounts as the desktop's eject does (no lazy unmount). An eject that meets the monitor's listing of the
// folder finds the drive busy, as it would with any program reading it at that moment: counted, and tried
// again.
void Unmount(const fs::path& mountPoint, pid_t fusefat) {
    for (int attempt = 0; ::umount2(mountPoint.c_str(), 0) != 0; ++attempt) {
        if (errno != EBUSY || attempt == 10) {
            Fail("umount " + mountPoint.string() + ": " + std::strerror(errno));
        }
        ++g_busyEjects;
        std::this_thread::sleep_for(10ms);
    }
    int status = 0;
    ::waitpid(fusefat, &status, 0);
}

template <typename Condition> bool WaitFor(Condition condition, Clock::duration limit = 20s) {
    const auto end = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(200us);
    }
    return true;
}

double Percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

// The monitor's processor time over the given seconds, the main thread asleep meanwhile.
double IdleProcessor(double seconds) {
    const double before = ProcessorSeconds();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    return ProcessorSeconds() - before;
}

} // namespace

int main(int argc, char** argv) {
    const int plugs = argc > 1 ? std::atoi(argv[1]) : 20;
    const double idleSeconds = argc > 2 ? std::strtod(argv[2], nullptr) : 10.0;
    const int pairs = argc > 3 ? std::atoi(argv[3]) : 3;
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        Fail("needs root, for a mount namespace of its own");
    }
    char pattern[] = "/tmp/kalmo-drive-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        Fail("no temporary folder");
    }
    const fs::path base = pattern;
    const fs::path image = base / "nav.img";
    const fs::path mountPoint = base / "nav";
    fs::create_directories(mountPoint);
    const std::string make = "/usr/sbin/mkfs.vfat -C -n KALMOTEST '" + image.string() + "' 8192 >/dev/null";
    if (std::system(make.c_str()) != 0) {
        Fail("mkfs.vfat");
    }
    // The empty ITN folder, made once before the monitor runs.
    {
        const pid_t fusefat = StartFusefat(image, mountPoint);
        const dev_t before = DeviceOf(base);
        if (!WaitFor([&] { return DeviceOf(mountPoint) != before; })) {
            Fail("fusefat did not mount");
        }
        fs::create_directory(mountPoint / "ITN");
        Unmount(mountPoint, fusefat);
    }

    kalmo::TDriveMonitor monitor;
    monitor.Start();

    std::vector<double> mounted;
    std::vector<double> connected;
    for (int i = 0; i < plugs; ++i) {
        const dev_t before = DeviceOf(base);
        const auto start = Clock::now();
        const pid_t fusefat = StartFusefat(image, mountPoint);
        Clock::time_point serving{};
        const bool found = WaitFor([&] {
            if (serving == Clock::time_point{} && DeviceOf(mountPoint) != before) {
                serving = Clock::now();
            }
            return monitor.Connected();
        });
        const auto end = Clock::now();
        if (!found) {
            Fail("the navigator was not noticed");
        }
        mounted.push_back(Milliseconds((serving == Clock::time_point{} ? end : serving) - start));
        connected.push_back(Milliseconds(end - start));
        Unmount(mountPoint, fusefat);
        if (!WaitFor([&] { return !monitor.Connected(); })) {
            Fail("the navigator did not go");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50 + 37 * i % 300));
    }
    std::printf("plug-in to connected, %d mounts: median %.1f ms, 95th percentile %.1f ms, largest %.1f ms\n",
                plugs, Percentile(connected, 0.5), Percentile(connected, 0.95), Percentile(connected, 1.0));
    std::printf("  of which fusefat until its mount serves: median %.1f ms, 95th percentile %.1f ms\n",
                Percentile(mounted, 0.5), Percentile(mounted, 0.95));

    std::vector<fs::path> tmpfs;
    for (int i = 0; i < 20; ++i) {
        tmpfs.push_back(base / ("other" + std::to_string(i)));
        fs::create_directories(tmpfs.back());
    }
    double none = 0;
    double twenty = 0;
    for (int pair = 0; pair < pairs; ++pair) {
        const double withoutMounts = IdleProcessor(idleSeconds);
        for (const fs::path& point : tmpfs) {
            if (::mount("kalmo-bench", point.c_str(), "tmpfs", 0, "size=64k") != 0) {
                Fail("mount tmpfs");
            }
        }
        std::this_thread::sleep_for(200ms); // the passes that the mounts themselves cause
        const double withMounts = IdleProcessor(idleSeconds);
        for (const fs::path& point : tmpfs) {
            ::umount2(point.c_str(), 0);
        }
        std::this_thread::sleep_for(200ms);
        std::printf(
            "idle pair %d: %.6f s of processor time without other mounts, %.6f s with 20 tmpfs mounts "
            "(%.0f s each)\n",
            pair + 1, withoutMounts, withMounts, idleSeconds);
        none += withoutMounts;
        twenty += withMounts;
    }
    std::printf(
        "idle, no navigator: %.3f%% of a core without other mounts, %.3f%% with 20 (sums over %d pairs)\n",
        100.0 * none / (idleSeconds * pairs), 100.0 * twenty / (idleSeconds * pairs), pairs);

    const pid_t fusefat = StartFusefat(image, mountPoint);
    if (!WaitFor([&] { return monitor.Connected(); })) {
        Fail("the navigator was not noticed");
    }
    const double listing = IdleProcessor(idleSeconds);
    std::printf(
        "navigator plugged in, its folder listed once a second: %.3f%% of a core (%.6f s in %.0f s)\n",
        100.0 * listing / idleSeconds, listing, idleSeconds);
    Unmount(mountPoint, fusefat);

    std::printf("ejects that found the drive busy: %d of %d\n", g_busyEjects, plugs + 1);

    monitor.Terminate();
    monitor.WaitFor();
    fs::remove_all(base);
    return 0;
}
