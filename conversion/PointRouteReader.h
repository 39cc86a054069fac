#pragma once

#include "conversion/RouteParser.h"
#include "conversion/RouteReader.h"

#include <memory>

namespace kalmo {

// Route files of other kinds than route lists (GPX, KML, itineraries), read by their parser: the routes the
// user chose are written point by point as they are read, split into parts where they hold more than the
// device takes, their first point of each part the start; a path (a track, a line on a map) is reduced to
// what the device takes first, keeping its ends and every named point. Memory follows the points of a path,
// never the file.
class PointRouteReader : public RouteReader {
public:
    PointRouteReader(std::unique_ptr<RouteParser> parser, const ReaderOptions& options)
        : m_parser(std::move(parser)), m_options(options) {}

    ConversionOutcome Read(int fd, WayPointFormat& format, RouteFiles& files) override;
    ParseProblem Problem() const override { return m_problem; }

private:
    std::unique_ptr<RouteParser> m_parser;
    ReaderOptions m_options;
    ParseProblem m_problem;
};

} // namespace kalmo
