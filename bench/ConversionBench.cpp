#include "bench/RouteGenerator.h"
#include "conversion/ItineraryBuilder.h"
#include "conversion/RouteListLoader.h"
#include "platform/FileIo.h"
#include "tools/GpxFormat.h"
#include "tools/ItineraryFormat.h"
#include "tools/RouteListConverter.h"
#include "tools/RouteSource.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

const std::string& RouteText() {
    static const std::string text = [] {
        std::string out;
        kalmo::bench::RouteGenerator(7).AppendLines(out, 16 << 20);
        return out;
    }();
    return text;
}

// The builder over lines already in memory, as the window runs it.
void BM_BuildItinerary(benchmark::State& state) {
    const std::vector<std::string> lines = kalmo::SplitRouteLines(RouteText());
    for (auto _ : state) {
        std::vector<std::string> target;
        kalmo::BuildItinerary(lines, target);
        benchmark::DoNotOptimize(target.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * RouteText().size()));
}
BENCHMARK(BM_BuildItinerary)->Unit(benchmark::kMillisecond);

// Splitting and building together, as the command-line converter streams a file.
void BM_StreamRouteList(benchmark::State& state) {
    std::string out;
    for (auto _ : state) {
        out.clear();
        kalmo::ItineraryStream itinerary(out);
        kalmo::RouteLineSplitter splitter([&itinerary](std::string_view line) { itinerary.AddLine(line); });
        splitter.Feed(RouteText());
        splitter.Finish();
        itinerary.Finish();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * RouteText().size()));
}
BENCHMARK(BM_StreamRouteList)->Unit(benchmark::kMillisecond);

// Splitting alone: the floor under both.
void BM_SplitRouteLines(benchmark::State& state) {
    std::size_t count = 0;
    for (auto _ : state) {
        kalmo::RouteLineSplitter splitter([&count](std::string_view) { ++count; });
        splitter.Feed(RouteText());
        splitter.Finish();
    }
    benchmark::DoNotOptimize(count);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * RouteText().size()));
}
BENCHMARK(BM_SplitRouteLines)->Unit(benchmark::kMillisecond);

// kalmo-itn's builders, a piece at a time on one thread, as each of its threads runs them.
template <typename Format> void ConvertPieces(benchmark::State& state, const Format& format) {
    const std::string& text = RouteText();
    constexpr std::size_t PieceSize = 128 << 10;
    kalmo::ConvertedPiece piece;
    for (auto _ : state) {
        for (std::size_t offset = 0; offset < text.size();) {
            std::size_t end = text.find('\n', std::min(offset + PieceSize, text.size() - 1)) + 1;
            end = end == 0 ? text.size() : end;
            format.Convert(std::string_view(text).substr(offset, end - offset), piece);
            benchmark::DoNotOptimize(piece.bytes.data());
            offset = end;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ItineraryPieces(benchmark::State& state) {
    ConvertPieces(state, kalmo::ItineraryFormat());
}
BENCHMARK(BM_ItineraryPieces)->Unit(benchmark::kMillisecond);

void BM_GpxPieces(benchmark::State& state) {
    ConvertPieces(state, kalmo::GpxFormat(kalmo::TextEncoding::Windows1252));
}
BENCHMARK(BM_GpxPieces)->Unit(benchmark::kMillisecond);

// The whole converter with its threads on a route list of 64 MB in a file, read into the program or mapped
// into memory: what mapping saves (the kernel's copy) against what it costs (every page mapped afresh).
const std::string& BigRouteFile() {
    static const std::string path = [] {
        std::string name = (std::filesystem::temp_directory_path() / "kalmo-bench-XXXXXX").string();
        const int fd = ::mkstemp(name.data());
        std::string chunk;
        kalmo::bench::RouteGenerator generator(11);
        for (std::size_t written = 0; written < (64u << 20); written += chunk.size()) {
            chunk.clear();
            generator.AppendLines(chunk, 1 << 20);
            kalmo::WriteAll(fd, chunk);
        }
        ::close(fd);
        std::atexit([] { std::filesystem::remove(BigRouteFile()); });
        return name;
    }();
    return path;
}

void BM_ConvertFile(benchmark::State& state) {
    const bool mapped = state.range(0) != 0;
    kalmo::RouteListConverter converter;
    kalmo::ItineraryFormat format;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const int fd = kalmo::OpenForReading(BigRouteFile());
        const std::unique_ptr<kalmo::RouteSource> source =
            mapped ? kalmo::RouteSource::Map(fd) : kalmo::RouteSource::Read(fd);
        converter.Convert(*source, format, [&bytes](const kalmo::ConvertedPiece& piece) {
            bytes += piece.bytes.size();
            return true;
        });
        kalmo::CloseFile(fd);
    }
    benchmark::DoNotOptimize(bytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (64 << 20));
    state.SetLabel(mapped ? "mapped" : "read");
}
BENCHMARK(BM_ConvertFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
