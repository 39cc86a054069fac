#pragma once

#include "conversion/RouteListConverter.h"
#include "conversion/RouteReader.h"

namespace kalmo {

// Route lists, the planner's text: one route, its way points found line by line (WayPointScanner), the pieces
// of a large list converted on up to threads cores at once (RouteListConverter), split into parts of
// maxPoints way points where that is asked for.
class RouteListReader : public RouteReader {
public:
    explicit RouteListReader(const ReaderOptions& options)
        : m_converter(options.threads), m_maxPoints(options.maxPoints) {}

    ConversionOutcome Read(int fd, WayPointFormat& format, RouteFiles& files) override;

private:
    RouteListConverter m_converter;
    std::size_t m_maxPoints;
};

} // namespace kalmo
