/*
 * Builds route list lines from one seeded Mersenne Twister stream. Each line takes one draw whose
 * bits pick whether it has coordinates, whether it is a way point, and its lead and place texts.
 * Coordinate then takes three more draws for each of the two coordinates. Every choice comes from
 * the generator in call order, so the same seed and the same calls give the same bytes.
 */
#include "bench/RouteGenerator.h"

#include <array>
#include <string_view>

namespace kalmo::bench {
namespace {

// clang-format off
constexpr std::array<std::string_view, 6> Places = {"Ulm.", "Hauptstr.", "Neu-Ulm S\xf6" "flingen.",
                                                     "Am Markt.", "Augsburg Hbf.", "Gasthof Zum L\xf6we."};
// clang-format on
constexpr std::array<std::string_view, 4> WayPointLeads = {"bei Abzweig ", "weiter bei Ort ", "Start bei ",
                                                           "Rast bei Gasthof "};
constexpr std::array<std::string_view, 4> OtherLines = {"rechts abbiegen bei Kreuzung ", "links halten ",
                                                        "geradeaus weiter bei ", "Kreisverkehr "};

} // namespace

// Packs the planner's D...DMMTTT layout: 8° 12′ 34.5″ is 8 * 100000 + 12 * 1000 + 345 = 812345.
// Minutes stay below 60 and tenths below 600, so no field carries into the next.
std::int32_t RouteGenerator::Coordinate(int minDegrees, int maxDegrees) {
    std::uniform_int_distribution<int> degrees(minDegrees, maxDegrees), minutes(0, 59), tenths(0, 599);
    return degrees(m_random) * 100000 + minutes(m_random) * 1000 + tenths(m_random);
}

void RouteGenerator::AppendLine(std::string& out, bool wayPoint) {
    const auto pick = static_cast<unsigned>(m_random());
    // One draw in eight (pick % 8 == 0) gives a line without coordinates; a forced way point never
    // does.
    if (!wayPoint && pick % 8 == 0) {
        out.append("weiter 2,5 km der Strasse folgen\r\n");
        return;
    }
    // Bit 0 of pick decides between way point and turn, pick / 8 chooses the lead, and pick / 64
    // the place.
    const bool asWayPoint = wayPoint || pick % 2 == 0;
    out.append(asWayPoint ? WayPointLeads[pick / 8 % WayPointLeads.size()]
                          : OtherLines[pick / 8 % OtherLines.size()]);
    out.push_back('(');
    // Longitude (6 to 13 degrees) is written first, then latitude (47 to 54), the pair order
    // GpxFormat::AddWayPoint reads as First and Second.
    out.append(std::to_string(Coordinate(6, 13)));
    out.push_back(',');
    out.append(std::to_string(Coordinate(47, 54)));
    out.append(") ");
    out.append(Places[pick / 64 % Places.size()]);
    out.append("\r\n");
}

void RouteGenerator::AppendLines(std::string& out, std::size_t bytes) {
    // Stops only once out reaches bytes, so it may overshoot by up to one line; an out already at
    // or past bytes gets nothing.
    while (out.size() < bytes) {
        AppendLine(out, false);
    }
}

} // namespace kalmo::bench
