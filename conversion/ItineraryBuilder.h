#pragma once

#include "conversion/RouteLineParser.h"

#include <string>
#include <string_view>
#include <vector>

namespace kalmo {

// The end of an itinerary line: the way point's type ("0" on the way, "2" the destination), "|", CR LF.
inline constexpr std::string_view ItineraryTypeVia = "0|\r\n";
inline constexpr std::string_view ItineraryTypeDestination = "2|\r\n";

// Whether the route list line is a way point: it has a usable coordinate group, contains "bei" and none of
// "rechts", "links" and "geradeaus" (all case-sensitive, anywhere in the line). If so, wayPoint holds what
// the parser took from it (the name as it stands, "|" included).
bool ParseWayPoint(std::string_view line, RouteLineView& wayPoint);

// Appends a way point's itinerary fields "longitude|latitude|name|" to out, with "|" left out of the name (a
// name of nothing but "|" becomes "-").
void AppendWayPointFields(const RouteLineView& wayPoint, std::string& out);

// If the route list line is a way point, appends its itinerary fields "longitude|latitude|name|" to out and
// returns true. A way point has a usable coordinate group, contains "bei" and none of "rechts", "links" and
// "geradeaus" (all case-sensitive, anywhere in the line). A "|" in the name would shift the fields for the
// navigator, so it is left out; a name of nothing but "|" becomes "-".
bool AppendWayPoint(std::string_view line, std::string& out);

// Appends one itinerary line per way point of source to target, each ending in its type ("2" for the last,
// "0" for the others), "|" and CR LF. Target is only appended to; without way points it stays as it was.
void BuildItinerary(const std::vector<std::string>& source, std::vector<std::string>& target);

// The same conversion fed line by line, for route lists that are read in pieces. The itinerary's bytes are
// appended to out as they are known: a way point's fields at once, its type when the next way point or the
// end shows whether it was the last. So out may end inside a line until Finish().
class ItineraryStream {
public:
    explicit ItineraryStream(std::string& out) : m_out(out) {}

    void AddLine(std::string_view line);
    // Writes the held way point as the destination. Call once, after the last line.
    void Finish();
    bool HasWayPoints() const { return m_hasWayPoints; }

private:
    std::string& m_out;
    bool m_hasWayPoints = false;
    bool m_finished = false;
};

} // namespace kalmo
