#pragma once

#include "conversion/RouteSink.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kalmo {

// A point left out, told when what holds it is carried.
struct LeftOutNote {
    std::size_t line = 0;
    std::string why;
};

// Points a parser holds until the end of the file shows whether they are carried (waypoints, a map's points:
// only when the file has no route or path), with those left out among them.
class HeldPoints {
public:
    void Add(RoutePoint point) { m_points.push_back(std::move(point)); }
    void LeaveOut(std::size_t line, std::string why) { m_leftOut.push_back({line, std::move(why)}); }
    bool Empty() const { return m_points.empty() && m_leftOut.empty(); }
    // Frees the memory too: the points are never carried.
    void Drop();

    std::vector<RoutePoint>& Points() { return m_points; }

    // The points as one route, those left out told in their place among them. False once the sink failed.
    bool DeliverAsRoute(RouteSink& sink, std::string_view name) const;

private:
    std::vector<RoutePoint> m_points;
    std::vector<LeftOutNote> m_leftOut;
};

// A path a parser holds until it may hand it on, with the points of it that were left out.
struct HeldPath {
    std::string name;
    Path path;
    std::vector<LeftOutNote> leftOut;
    bool hasPoint = false; // the file gave a point for it, whether or not it could be placed

    // Tells the points left out, then hands the path on unless it has no point. False once the sink failed.
    bool Deliver(RouteSink& sink);
};

} // namespace kalmo
