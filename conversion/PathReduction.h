#pragma once

#include "conversion/RoutePoint.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kalmo {

// Twice the area of the triangle a, b, c, on the plane that touches the globe at b (x = longitude ·
// cos(latitude of b), y = latitude, in ten-millionths of a degree): how far the path strays when b is left
// out. Longitudes are taken the short way round, also across the antimeridian.
double TriangleArea(const PathPoint& a, const PathPoint& b, const PathPoint& c);

// The points of a path to keep so that at most limit remain, following the path as closely as the limit
// allows: Visvalingam and Whyatt's reduction, which leaves out, again and again, the point whose triangle
// with its two neighbours of the moment has the least area (its effective area; of equal areas the one that
// comes first in the path). The two ends and every named point are always kept; when they alone exceed the
// limit, exactly they remain. Indices ascending; the path holds fewer than 2^32 - 1 points. O(n log n) time,
// 36 bytes of memory per point.
std::vector<std::uint32_t> PointsToKeep(const Path& path, std::size_t limit);

// The path reduced in place to PointsToKeep's points; names stay as they are, since every named point stays.
void ReducePath(Path& path, std::size_t limit);

} // namespace kalmo
