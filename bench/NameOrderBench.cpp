// Sorting the names of a list as the file manager orders them, as the window does on a tick: a key per name,
// then a sort of the keys; beside it the plain sort by bytes as the baseline, and the sort that makes both
// keys at every comparison. Run under the locale to measure (LC_ALL, with LOCPATH for one built for the
// tests: build/release/tests/platform/locales).
#include "platform/NameOrder.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <string>
#include <utility>
#include <vector>

namespace {

// Route lists as people name them: places with umlauts, numbers, letter case mixed, in no order.
std::vector<std::string> Names(int count) {
    const char* const places[] = {"K\303\266ln", "M\303\274nchen",    "Bonn",  "\303\234berlingen",
                                  "aachen",      "D\303\274sseldorf", "essen", "Stra\303\237burg"};
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        const int n = (i * 7919) % count;
        names.push_back(std::string(places[n % 8]) + " - " + places[(n / 8) % 8] + " Tag " +
                        std::to_string(n) + ".txt");
    }
    return names;
}

void BM_SortByBytes(benchmark::State& state) {
    const std::vector<std::string> names = Names(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<std::string> sorted = names;
        std::sort(sorted.begin(), sorted.end());
        benchmark::DoNotOptimize(sorted.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortByBytes)->Arg(300)->Arg(3000)->Unit(benchmark::kMicrosecond);

void BM_SortByKeys(benchmark::State& state) {
    const std::vector<std::string> names = Names(static_cast<int>(state.range(0)));
    const kalmo::NameOrder& order = kalmo::UserNameOrder();
    for (auto _ : state) {
        std::vector<std::pair<std::string, const std::string*>> keyed;
        keyed.reserve(names.size());
        for (const std::string& name : names) {
            keyed.emplace_back(order.SortKey(name), &name);
        }
        std::sort(keyed.begin(), keyed.end());
        benchmark::DoNotOptimize(keyed.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortByKeys)->Arg(300)->Arg(3000)->Unit(benchmark::kMicrosecond);

void BM_SortByBefore(benchmark::State& state) {
    const std::vector<std::string> names = Names(static_cast<int>(state.range(0)));
    const kalmo::NameOrder& order = kalmo::UserNameOrder();
    for (auto _ : state) {
        std::vector<std::string> sorted = names;
        std::sort(sorted.begin(), sorted.end(),
                  [&](const std::string& a, const std::string& b) { return order.Before(a, b); });
        benchmark::DoNotOptimize(sorted.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortByBefore)->Arg(300)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
