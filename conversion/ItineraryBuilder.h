#pragma once

#include "conversion/RouteLineParser.h"

#include <string>
#include <string_view>
#include <vector>

namespace kalmo {

// The end of an itinerary line: the way point's type ("0" on the way, "2" the destination), "|", CR LF.
inline constexpr std::string_view ItineraryTypeVia = "0|\r\n";
inline constexpr std::string_view ItineraryTypeDestination = "2|\r\n";
// The first line of an itinerary made of a route file of another kind: the start.
inline constexpr std::string_view ItineraryTypeStart = "4|\r\n";

// Whether the route list line is a way point: it has a usable coordinate group and the words of a way point
// (WayPointScanner::WordsOf: "bei" and none of the words that rule a line out, case-sensitive, anywhere in
// the line). If so, wayPoint holds what the parser took from it (the name as it stands, "|" included).
bool ParseWayPoint(std::string_view line, RouteLineView& wayPoint);

// Appends a way point's itinerary fields "longitude|latitude|name|" to out, with "|" left out of the name (a
// name of nothing but "|" becomes "-").
void AppendWayPointFields(const RouteLineView& wayPoint, std::string& out);

// Appends one itinerary line per way point of source to target, each ending in its type ("2" for the last,
// "0" for the others), "|" and CR LF. Target is only appended to; without way points it stays as it was.
void BuildItinerary(const std::vector<std::string>& source, std::vector<std::string>& target);

} // namespace kalmo
