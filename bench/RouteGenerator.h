#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace kalmo::bench {

// Makes route list lines the way the planner writes them: way points, turns (which are no way points) and
// lines without coordinates, with coordinates around southern Germany.
class RouteGenerator {
public:
    explicit RouteGenerator(std::uint32_t seed) : m_random(seed) {}

    // Appends one line with its CR LF; wayPoint forces a way point line.
    void AppendLine(std::string& out, bool wayPoint);
    // Appends lines until out holds at least bytes bytes.
    void AppendLines(std::string& out, std::size_t bytes);

    // A coordinate as the planner writes it: degrees, minutes, tenths of seconds.
    std::int32_t Coordinate(int minDegrees, int maxDegrees);

private:
    std::mt19937 m_random;
};

} // namespace kalmo::bench
