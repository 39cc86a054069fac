#pragma once

// Route lists and their itineraries for kalmo-itn's tests.

#include "conversion/ItineraryBuilder.h"
#include "conversion/RouteListLoader.h"

#include <string>
#include <string_view>
#include <vector>

namespace kalmo::test {

// Way point n: "weiter bei Ort (8400nn,4812345) Punkt n." and the line end.
inline std::string WayPoint(int n, const char* lineEnd = "\r\n") {
    return "weiter bei Ort (" + std::to_string(840000 + n) + ",4812345) Punkt " + std::to_string(n) + "." +
           lineEnd;
}

// Way points first to first + count - 1.
inline std::string WayPoints(int first, int count) {
    std::string text;
    for (int i = first; i < first + count; ++i) {
        text += WayPoint(i);
    }
    return text;
}

// The itinerary of a whole route list, as the window's builder makes it.
inline std::string ItineraryOf(std::string_view routeList) {
    std::vector<std::string> lines;
    BuildItinerary(SplitRouteLines(routeList), lines);
    std::string text;
    for (const std::string& line : lines) {
        text += line;
    }
    return text;
}

} // namespace kalmo::test
