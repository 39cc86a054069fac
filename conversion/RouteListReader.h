#pragma once

#include "conversion/RouteListConverter.h"
#include "conversion/RouteReader.h"

namespace kalmo {

// Route lists, the planner's text: one route, its way points found line by line (WayPointScanner), the pieces
// of a large list converted on up to threads cores at once (RouteListConverter).
class RouteListReader : public RouteReader {
public:
    explicit RouteListReader(unsigned threads) : m_converter(threads) {}

    ConversionOutcome Read(int fd, WayPointFormat& format, RouteFiles& files) override;

private:
    RouteListConverter m_converter;
};

} // namespace kalmo
