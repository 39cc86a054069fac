// Figures for the route folder intake: how soon a burst of route lists is queued, how soon the watcher stops,
// and what a look-up in a long list costs. Prints one line per figure.
#include "conversion/RouteKinds.h"
#include "intake/TFileChangeThread.h"
#include "platform/TextCompare.h"

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using kalmo::TFileChangeThread;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// ms is taken by value because it is sorted. The median is the upper middle for an even count:
// with 20 runs it is element 10. main keeps runs at least 1, so ms is never empty.
void Report(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-58s median %8.3f ms   min %8.3f ms   max %8.3f ms   (%zu runs)\n", what, ms[ms.size() / 2],
                ms.front(), ms.back(), ms.size());
}

// Polls every 50 µs with no time limit, so a condition that never holds hangs the benchmark.
template <typename Condition> void Await(Condition condition) {
    while (!condition()) {
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

// All three calls are timed together as the stop. WaitFor returns once the thread has ended.
void StopAndAwait(TFileChangeThread& watcher) {
    watcher.Terminate();
    watcher.CloseDirHandle();
    watcher.WaitFor();
}

// From the close of the last of 1,000 route lists to all 1,000 paths in the queue, and from the first write.
void Burst(const fs::path& dir, int runs) {
    std::vector<double> fromLast, fromFirst;
    for (int run = 0; run < runs; ++run) {
        const fs::path folder = dir / ("burst" + std::to_string(run));
        fs::create_directories(folder);
        TFileChangeThread watcher(kalmo::IsRouteFile);
        watcher.SetWatchPath(folder.string());
        watcher.Start();
        // Writing starts only after the watcher is watching and its handle has been read at least
        // once. Otherwise early files could be written before the watch exists.
        Await([&] { return watcher.Watching() && watcher.DirHandle().ReadCount() > 0; });
        // The queue is fetched before the burst so it can be polled while the writes happen.
        const auto queue = watcher.RouteQueue();
        const auto first = Clock::now();
        for (int i = 0; i < 1000; ++i) {
            // Each ofstream is a temporary that closes at the end of its statement. lastClose
            // therefore follows the close of the last file.
            std::ofstream(folder / ("route" + std::to_string(i) + ".txt"), std::ios::binary)
                << "bei (1,2) x\r\n";
        }
        const auto lastClose = Clock::now();
        // Waits for exactly 1000 queued paths, one per file written.
        Await([&] { return queue->Count() == 1000; });
        const auto done = Clock::now();
        fromLast.push_back(Ms(done - lastClose));
        fromFirst.push_back(Ms(done - first));
        StopAndAwait(watcher);
        fs::remove_all(folder);
    }
    Report("burst of 1,000: last close -> all queued", fromLast);
    Report("burst of 1,000: first write -> all queued", fromFirst);
}

// Terminate + CloseDirHandle -> thread ended.
void StopLatency(const fs::path& dir, int runs) {
    std::vector<double> blocked, blockedDestroyed, missing, beforeOpen;
    // "stop" and "stop2" are created, but "missing" is never created, so the second watcher always
    // has a nonexistent folder.
    fs::create_directories(dir / "stop");
    fs::create_directories(dir / "stop2");
    for (int run = 0; run < runs; ++run) {
        {
            auto watcher = std::make_unique<TFileChangeThread>(kalmo::IsRouteFile);
            watcher->SetWatchPath((dir / "stop").string());
            watcher->Start();
            Await([&] { return watcher->Watching() && watcher->DirHandle().ReadCount() > 0; });
            std::this_thread::sleep_for(std::chrono::milliseconds(1)); // let it settle into poll()
            const auto t0 = Clock::now();
            StopAndAwait(*watcher);
            blocked.push_back(Ms(Clock::now() - t0));
            watcher.reset(); // closes the folder
            blockedDestroyed.push_back(Ms(Clock::now() - t0));
        }
        {
            TFileChangeThread watcher(kalmo::IsRouteFile);
            // This path is never created, which gives the missing-folder case.
            watcher.SetWatchPath((dir / "missing").string());
            watcher.Start();
            const auto t0 = Clock::now();
            StopAndAwait(watcher);
            missing.push_back(Ms(Clock::now() - t0));
        }
        {
            // Started, and stopped before the body has had a chance to open the folder.
            TFileChangeThread watcher(kalmo::IsRouteFile);
            watcher.SetWatchPath((dir / "stop2").string());
            // No Await follows Start, so the stop begins before the body has opened the folder.
            watcher.Start();
            const auto t0 = Clock::now();
            StopAndAwait(watcher);
            beforeOpen.push_back(Ms(Clock::now() - t0));
        }
    }
    Report("stop while blocked in a read -> thread ended", blocked);
    Report("stop while blocked in a read -> watcher destroyed", blockedDestroyed);
    Report("stop of a watcher whose folder is missing", missing);
    Report("stop right after the start (folder not yet opened)", beforeOpen);
}

// IndexOf in a list of 5,000 file names, against a plain case-insensitive scan of the same list (the scan on
// a sample of the names: it is slow).
void LookUp(int lines) {
    kalmo::TThreadStringList list;
    std::vector<std::string> names;
    for (int i = 0; i < lines; ++i) {
        // The names share a prefix and differ only in their number, so all lines are distinct.
        names.push_back("Route \xc3\x84nderung " + std::to_string(i) + ".itn");
        list.Add(names.back());
    }
    auto t0 = Clock::now();
    long found = 0;
    for (const std::string& name : names) {
        // found sums the indexes IndexOf returns. A sum above 0 is one of the two conditions for
        // the report's MISMATCH flag to stay off.
        found += list.IndexOf(name);
    }
    // Converts ms to µs and divides by the number of look-ups.
    const double hashedEach = Ms(Clock::now() - t0) * 1000 / lines;
    constexpr int SampleSize = 100;
    t0 = Clock::now();
    long mismatches = 0;
    for (int k = 0; k < SampleSize; ++k) {
        // Samples spread evenly: with 5000 lines this gives indexes 0, 50, …, 4950.
        const int wanted = k * lines / SampleSize;
        int at = -1;
        // The scan stops at the first SameText match, which is the index IndexOf is compared
        // against.
        for (std::size_t i = 0; i < names.size() && at < 0; ++i) {
            if (kalmo::SameText(names[i], names[static_cast<std::size_t>(wanted)])) {
                at = static_cast<int>(i);
            }
        }
        mismatches += at == list.IndexOf(names[static_cast<std::size_t>(wanted)]) ? 0 : 1;
    }
    const double linearEach = Ms(Clock::now() - t0) * 1000 / SampleSize;
    std::printf("IndexOf in %d lines: %.3f us per look-up; plain scan %.1f us per look-up; ratio %.0fx%s\n",
                lines, hashedEach, linearEach, linearEach / hashedEach,
                mismatches == 0 && found > 0 ? "" : "  MISMATCH");
}

} // namespace

int main(int argc, char** argv) {
    // Adopts the locale from the environment before any text comparison runs.
    std::setlocale(LC_ALL, "");
    // Defaults to 20 runs, and never fewer than 1. StopLatency gets five times as many (100 by
    // default).
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    // The process id in the folder name keeps concurrent runs from sharing a folder.
    const fs::path dir = fs::temp_directory_path() / ("kalmo-intake-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    Burst(dir, runs);
    StopLatency(dir, runs * 5);
    LookUp(5000);
    fs::remove_all(dir);
    return 0;
}
