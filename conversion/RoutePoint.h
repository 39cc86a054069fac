#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kalmo {

// A point of a route, as a route file gives it. Coordinates in ten-millionths of a degree (48.2095800 is
// 482095800): 32 bits hold ±180°.
struct RoutePoint {
    enum class Role : std::uint8_t {
        Stop,        // a place the route stops at (Garmin's via point, an itinerary's flag 2 or 3)
        PassThrough, // a point the route passes (a plain route point, a shaping point, flags 0 and 1)
    };
    std::int32_t latitude = 0;
    std::int32_t longitude = 0;
    std::string name; // UTF-8; `name`, else `cmt`, else `desc`; empty when the file gives none
    Role role = Role::PassThrough;
    std::size_t line = 0; // where the point stands in its file, from 1, for messages
};

// A point of a path (a track, a line on a map): 12 bytes, for paths of millions of points.
struct PathPoint {
    static constexpr std::uint32_t NoName = 0xFFFFFFFF;
    std::int32_t latitude = 0;
    std::int32_t longitude = 0;
    std::uint32_t name = NoName; // index into Path::names: a named point is kept by any reduction
};

struct Path {
    std::vector<PathPoint> points;
    std::vector<std::string> names; // UTF-8
};

} // namespace kalmo
