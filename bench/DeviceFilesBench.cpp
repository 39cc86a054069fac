// Merging the names of the handheld's folder into the monitor's list: one look-up per name, so the time per
// name stays flat as the folder grows (a scan of the list per name would grow with it).
#include "device/TPDAConnectThread.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

std::vector<kalmo::CE_FIND_DATA> Folder(int count) {
    std::vector<kalmo::CE_FIND_DATA> records(static_cast<std::size_t>(count) + 1);
    for (int i = 0; i < count; ++i) {
        const std::string name = "Route " + std::to_string(100000 + i) + ".itn";
        std::copy(name.begin(), name.end(), records[static_cast<std::size_t>(i)].cFileName);
    }
    return records;
}

// A new monitor meets a full folder: every name is looked up and appended.
void BM_MergeIntoEmptyList(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const auto records = Folder(count);
    for (auto _ : state) {
        kalmo::TPDAConnectThread monitor;
        monitor.UpdateDeviceFiles(records.data(), static_cast<kalmo::DWORD>(count));
        benchmark::DoNotOptimize(monitor.DeviceFiles().Count());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_MergeIntoEmptyList)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Every later pass: the same names again, each found in the list.
void BM_MergeUnchanged(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const auto records = Folder(count);
    kalmo::TPDAConnectThread monitor;
    monitor.UpdateDeviceFiles(records.data(), static_cast<kalmo::DWORD>(count));
    for (auto _ : state) {
        monitor.UpdateDeviceFiles(records.data(), static_cast<kalmo::DWORD>(count));
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_MergeUnchanged)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
