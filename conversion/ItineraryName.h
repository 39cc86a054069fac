#pragma once

#include <string>
#include <string_view>

namespace kalmo {

// The itinerary's file name for a route list path: the name after the last "/", its extension (from the last
// "." of the name) replaced by ".itn", or ".itn" appended when it has none. "/touren/a.b.TXT" gives
// "a.b.itn".
std::string ItineraryFileName(std::string_view routePath);

// The route list's name without folder and extension: "/touren/a.b.TXT" gives "a.b".
std::string RouteListStem(std::string_view routePath);

} // namespace kalmo
