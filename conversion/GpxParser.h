#pragma once

#include "conversion/RouteParser.h"

namespace kalmo {

// GPX 1.0 and 1.1, told apart by their namespace (never by the version attribute, which apps fill as they
// like); a root gpx without a namespace is read too.
// - Every rte is a route, handed on point by point as it is read. Garmin's extensions: the points it computed
//   between two route points (gpxx:rpt) are none; a trp:ViaPoint is a stop, a trp:ShapingPoint and a plain
//   rtept pass through.
// - Without a route, every trk is a path (its segments in order), named after it; a trkpt keeps its own name.
//   Tracks before the first route are held until the end, and dropped once a route comes: a file that holds a
//   route and the track driven along it carries the route once.
// - Without routes and tracks, the waypoints in file order are one route without a name.
// An element counts when it holds a point, whether or not that point can be placed; one that cannot (no
// coordinates, off the globe) is left out and told with its line.
class GpxParser : public RouteParser {
public:
    bool Parse(int fd, RouteSink& sink, ParseProblem& problem) override;
};

} // namespace kalmo
