/*
 * Measures how fast route lists convert, using Google Benchmark. The first three benchmarks share
 * one generated text in memory. BM_BuildItinerary runs the itinerary builder over its lines, and
 * the itinerary and GPX formats take it in pieces of whole lines. The last two convert one
 * generated 64 MiB temporary file: once through RouteListConverter, and once through
 * ConvertRouteFile into a RouteWriter. Both inputs come from RouteGenerator with fixed seeds, so
 * every run converts the same text. Each is built lazily on its first use.
 */
#include "bench/RouteGenerator.h"
#include "conversion/GpxFormat.h"
#include "conversion/ItineraryBuilder.h"
#include "conversion/ItineraryFormat.h"
#include "conversion/PieceOutput.h"
#include "conversion/RouteConversion.h"
#include "conversion/RouteListConverter.h"
#include "conversion/RouteWriter.h"
#include "platform/FileIo.h"
#include "tests/support/RouteText.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

const std::string& RouteText() {
    // Built once on the first call, from seed 7 and a request for 16 << 20 bytes (16 MiB). Byte
    // rates use RouteText().size(), so they count the text actually produced.
    static const std::string text = [] {
        std::string out;
        kalmo::bench::RouteGenerator(7).AppendLines(out, 16 << 20);
        return out;
    }();
    return text;
}

// The builder over lines already in memory.
void BM_BuildItinerary(benchmark::State& state) {
    // The text is split into lines before the timed loop, so splitting is not part of the
    // measurement.
    const std::vector<std::string> lines = kalmo::test::LinesOf(RouteText());
    for (auto _ : state) {
        // Each iteration starts from an empty vector, so the target's allocations are included in
        // the timing.
        std::vector<std::string> target;
        kalmo::BuildItinerary(lines, target);
        benchmark::DoNotOptimize(target.data());
    }
    // Throughput is counted in bytes of input text, not bytes of output.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * RouteText().size()));
}
BENCHMARK(BM_BuildItinerary)->Unit(benchmark::kMillisecond);

// The engine's formats, a piece at a time on one thread, as each of kalmo-itn's threads runs them.
template <typename Format> void ConvertPieces(benchmark::State& state, const Format& format) {
    const std::string& text = RouteText();
    constexpr std::size_t PieceSize = 128 << 10;
    // One piece object is passed to every Convert call across all iterations.
    kalmo::ConvertedPiece piece;
    for (auto _ : state) {
        for (std::size_t offset = 0; offset < text.size();) {
            // The search for the next newline starts PieceSize bytes on, clamped to the last
            // character, and the +1 keeps that newline in the piece. For example, on a 300 KiB
            // text, offset 0 searches from 131072; a newline at 131100 gives end 131101.
            std::size_t end = text.find('\n', std::min(offset + PieceSize, text.size() - 1)) + 1;
            // When no newline follows, find returns npos and npos + 1 wraps to 0, so the rest of
            // the text becomes the final piece.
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
    // The GPX format is timed with Windows-1252 output encoding.
    ConvertPieces(state, kalmo::GpxFormat(kalmo::TextEncoding::Windows1252));
}
BENCHMARK(BM_GpxPieces)->Unit(benchmark::kMillisecond);

// A route list of 64 MB in a file, converted by kalmo-itn's converter with its threads, and by the engine on
// one thread into pieces of whole lines, as the window converts it for the handheld.
const std::string& BigRouteFile() {
    static const std::string path = [] {
        // mkstemp rewrites the trailing XXXXXX of name in place, so name ends up holding the
        // created file's path.
        std::string name = (std::filesystem::temp_directory_path() / "kalmo-bench-XXXXXX").string();
        const int fd = ::mkstemp(name.data());
        std::string chunk;
        kalmo::bench::RouteGenerator generator(11);
        // Appends generated chunks of about 1 MiB until at least 64 MiB have been written.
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
    kalmo::RouteListConverter converter;
    kalmo::ItineraryFormat format;
    std::size_t bytes = 0;
    for (auto _ : state) {
        // The file is opened and closed inside each iteration, so that cost is timed too.
        const int fd = kalmo::OpenForReading(BigRouteFile());
        converter.Convert(fd, format, [&bytes](const kalmo::ConvertedPiece& piece) {
            bytes += piece.bytes.size();
            return true;
        });
        kalmo::CloseFile(fd);
    }
    benchmark::DoNotOptimize(bytes);
    // Reports the nominal 64 MiB per iteration, not the file's actual size.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (64 << 20));
}
// UseRealTime reports wall time, since the converter's work is not confined to the calling thread.
BENCHMARK(BM_ConvertFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConvertFileForTheHandheld(benchmark::State& state) {
    kalmo::ItineraryFormat format;
    std::size_t bytes = 0;
    for (auto _ : state) {
        kalmo::PieceOutput output;
        // The left-out callback ignores every point.
        kalmo::RouteWriter writer(format, output, "", 0, [](std::size_t, const kalmo::LeftOutPoint&) {});
        kalmo::ConvertRouteFile(BigRouteFile(), format, writer);
        writer.Finish();
        // Adds the number of pieces produced, not their byte size.
        bytes += output.Pieces().size();
    }
    benchmark::DoNotOptimize(bytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (64 << 20));
}
BENCHMARK(BM_ConvertFileForTheHandheld)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
