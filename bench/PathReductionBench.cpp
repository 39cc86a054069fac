// Path reduction on generated walks of 10^5, 10^6 and 10^7 points, reduced to 1,000, beside sorting as many
// doubles (n log n, the growth the reduction should show) in the same run; the GPX parser on a track of 10^6
// points, beside expat alone on the same file.
#include "conversion/GpxParser.h"
#include "conversion/PathReduction.h"
#include "platform/FileIo.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <expat.h>
#include <map>
#include <random>
#include <string>
#include <unistd.h>

namespace {

// Walks are cached per count in a static map and generated on the first request from seed 7. A
// given count always yields the same points, and TrackFile reuses the 10^6 walk.
const kalmo::Path& Walk(std::size_t count) {
    static std::map<std::size_t, kalmo::Path> walks;
    kalmo::Path& path = walks[count];
    if (path.points.empty()) {
        std::mt19937 random(7);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        double latitude = 48.0;
        double longitude = 11.0;
        double heading = 0;
        for (std::size_t i = 0; i < count; ++i) {
            // Each step turns the heading by at most ±0.4 radians, then moves 0.0002 along it.
            heading += (unit(random) - 0.5) * 0.8;
            latitude += 0.0002 * std::cos(heading);
            longitude += 0.0002 * std::sin(heading);
            // Coordinates are stored as degrees times 1e7 in int32: 48.0 becomes 480000000, well
            // inside the int32 range.
            path.points.push_back({static_cast<std::int32_t>(latitude * 1e7),
                                   static_cast<std::int32_t>(longitude * 1e7), kalmo::PathPoint::NoName});
        }
    }
    return path;
}

void BM_PathReduction(benchmark::State& state) {
    const kalmo::Path& path = Walk(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // Each iteration reduces the whole walk to 1000 points. SetComplexityN below lets the
        // library fit the n log n curve.
        benchmark::DoNotOptimize(kalmo::PointsToKeep(path, 1000).data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PathReduction)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

// The baseline of the same growth: as many doubles sorted.
void BM_SortDoubles(benchmark::State& state) {
    // Values are drawn once outside the loop, and each iteration sorts a fresh copy, so the input
    // is never already sorted.
    std::vector<double> values(static_cast<std::size_t>(state.range(0)));
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (double& value : values) {
        value = unit(random);
    }
    for (auto _ : state) {
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        benchmark::DoNotOptimize(sorted.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SortDoubles)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

// A GPX track of 10^6 points in a temporary file.
int TrackFile() {
    // Built once. The descriptor comes from dup, so it shares its file offset with the temporary
    // FILE, which stays open.
    static const int fd = [] {
        std::FILE* file = std::tmpfile();
        std::string text =
            "<?xml version=\"1.0\"?>\n<gpx xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n";
        const kalmo::Path& path = Walk(1'000'000);
        char line[160];
        for (const kalmo::PathPoint& point : path.points) {
            // Divides by 1e7 to undo the walk's scaling, printing degrees with seven decimals.
            const int length = std::snprintf(line, sizeof line,
                                             "<trkpt lat=\"%.7f\" lon=\"%.7f\"><ele>500.0</ele></trkpt>\n",
                                             point.latitude / 1e7, point.longitude / 1e7);
            text.append(line, static_cast<std::size_t>(length));
        }
        text += "</trkseg></trk></gpx>\n";
        std::fwrite(text.data(), 1, text.size(), file);
        // Flushes so the whole track reaches the file before it is read through the descriptor.
        std::fflush(file);
        return ::dup(::fileno(file));
    }();
    return fd;
}

// Discards everything except the number of path points, which BM_GpxTrack checks.
class CountingSink : public kalmo::RouteSink {
public:
    void BeginRoute(std::string_view) override {}
    void AddPoint(const kalmo::RoutePoint&) override {}
    void EndRoute() override {}
    void AddPath(std::string_view, kalmo::Path path) override { points += path.points.size(); }
    void LeftOut(std::size_t, std::string_view) override {}
    std::size_t points = 0;
};

void BM_GpxTrack(benchmark::State& state) {
    const int fd = TrackFile();
    for (auto _ : state) {
        ::lseek(fd, 0, SEEK_SET);
        CountingSink sink;
        kalmo::ParseProblem problem;
        // Reports an error unless parsing succeeds and exactly 10^6 points arrive.
        if (!kalmo::GpxParser().Parse(fd, sink, problem) || sink.points != 1'000'000) {
            state.SkipWithError("not read");
        }
    }
    // Seeking to the end yields the file size, which serves as the byte count per iteration.
    state.SetBytesProcessed(state.iterations() * ::lseek(fd, 0, SEEK_END));
}
BENCHMARK(BM_GpxTrack)->Unit(benchmark::kMillisecond);

// The baseline: expat alone over the same file, with namespaces, counting the start tags.
void BM_ExpatAlone(benchmark::State& state) {
    const int fd = TrackFile();
    for (auto _ : state) {
        ::lseek(fd, 0, SEEK_SET);
        // Namespace processing is on, with '\n' separating namespace URI and local name, so expat
        // does the same namespace work as the GPX parser.
        XML_Parser parser = XML_ParserCreateNS(nullptr, '\n');
        std::size_t starts = 0;
        XML_SetUserData(parser, &starts);
        XML_SetStartElementHandler(parser, [](void* data, const XML_Char*, const XML_Char**) {
            ++*static_cast<std::size_t*>(data);
        });
        for (;;) {
            // Reads straight into expat's own 64 KiB buffer, so no copy is made.
            void* buffer = XML_GetBuffer(parser, 1 << 16);
            const ssize_t count = kalmo::ReadSome(fd, static_cast<char*>(buffer), 1 << 16);
            // A read of 0 bytes marks end of input and is passed to expat as the final call.
            if (count < 0 || XML_ParseBuffer(parser, static_cast<int>(count), count == 0) != XML_STATUS_OK) {
                state.SkipWithError("not read");
                break;
            }
            if (count == 0) {
                break;
            }
        }
        XML_ParserFree(parser);
        benchmark::DoNotOptimize(starts);
    }
    state.SetBytesProcessed(state.iterations() * ::lseek(fd, 0, SEEK_END));
}
BENCHMARK(BM_ExpatAlone)->Unit(benchmark::kMillisecond);

} // namespace

// BENCHMARK_MAIN supplies main, which runs every registered benchmark.
BENCHMARK_MAIN();
