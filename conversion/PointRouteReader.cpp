/*
 * Connects a parser's callbacks to RouteFiles. WritingSink turns each point into the format's
 * output in m_piece and hands batches of PiecePoints to the current route's writer; Read runs the
 * parser and turns what happened into a ConversionOutcome. The first failed write or end of route
 * sets m_failed and keeps errno, and from then on no callback writes anything.
 */
#include "conversion/PointRouteReader.h"

#include "conversion/PathReduction.h"
#include "conversion/RouteWriter.h"

#include <cerrno>

namespace kalmo {
namespace {

// Way points written to a route's writer at once: few calls, and little held in between.
constexpr std::size_t PiecePoints = 1024;

// What the parser finds, written through the caller's files as it comes.
class WritingSink : public RouteSink {
public:
    WritingSink(const WayPointFormat& format, RouteFiles& files, const ReaderOptions& options)
        : m_format(format), m_files(files), m_options(options) {}

    void BeginRoute(std::string_view name) override {
        if (m_failed) {
            return;
        }
        m_writer = &m_files.BeginRoute(name);
        m_writer->Limit(m_options.maxPoints, true);
        ++m_routes;
    }
    void AddPoint(const RoutePoint& point) override {
        // A null writer means no route has begun, so a point outside a route is dropped.
        if (m_failed || m_writer == nullptr) {
            return;
        }
        m_format.AddPoint(point, m_piece);
        if (m_piece.ends.size() >= PiecePoints) {
            Flush();
        }
    }
    void EndRoute() override {
        if (m_failed || m_writer == nullptr) {
            return;
        }
        // The last batch, shorter than PiecePoints, must reach the writer before the route is
        // finished.
        Flush();
        if (!m_failed && !m_files.EndRoute()) {
            Fail();
        }
        m_writer = nullptr;
    }
    void AddPath(std::string_view name, Path path) override {
        // Zero means no reduction; otherwise the path is reduced before any point is written.
        if (m_options.pathPoints != 0) {
            ReducePath(path, m_options.pathPoints);
        }
        BeginRoute(name);
        RoutePoint point;
        for (const PathPoint& pathPoint : path.points) {
            point.latitude = pathPoint.latitude;
            point.longitude = pathPoint.longitude;
            // NoName marks an unnamed point; any other value indexes path.names.
            point.name = pathPoint.name == PathPoint::NoName ? std::string() : path.names[pathPoint.name];
            AddPoint(point);
        }
        EndRoute();
    }
    void LeftOut(std::size_t line, std::string_view why) override { m_files.PointLeftOut(line, why); }
    bool Failed() const override { return m_failed; }

    int Error() const { return m_error; }
    std::size_t Routes() const { return m_routes; }

private:
    void Flush() {
        // An empty batch is not written, and the batch is cleared even after a failure.
        if (!m_piece.ends.empty() && !m_writer->Add(m_piece)) {
            Fail();
        }
        m_piece.Clear();
    }
    void Fail() {
        m_failed = true;
        // errno is taken at once, before later calls can change it, so that Read can restore it.
        m_error = errno;
    }

    const WayPointFormat& m_format;
    RouteFiles& m_files;
    const ReaderOptions& m_options;
    RouteWriter* m_writer = nullptr;
    ConvertedPiece m_piece;
    std::size_t m_routes = 0;
    bool m_failed = false;
    int m_error = 0;
};

} // namespace

ConversionOutcome PointRouteReader::Read(int fd, WayPointFormat& format, RouteFiles& files) {
    m_problem = {};
    WritingSink sink(format, files, m_options);
    ParseProblem problem;
    const bool parsed = m_parser->Parse(fd, sink, problem);
    // Checked first, so a failed write reports DeliverFailed whatever the parser returned.
    if (sink.Failed()) {
        errno = sink.Error();
        return ConversionOutcome::DeliverFailed;
    }
    if (!parsed) {
        // A nonzero error means reading failed; otherwise the content was not valid.
        if (problem.error != 0) {
            errno = problem.error;
            return ConversionOutcome::ReadFailed;
        }
        m_problem = std::move(problem);
        return ConversionOutcome::Invalid;
    }
    // The file parsed but no route was ever begun.
    if (sink.Routes() == 0) {
        m_problem = {0, "Die Datei enthält keine Route, keinen Track und keine Wegpunkte", 0};
        return ConversionOutcome::Invalid;
    }
    return ConversionOutcome::Done;
}

} // namespace kalmo
