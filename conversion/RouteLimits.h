#pragma once

#include "conversion/OutputFormat.h"

#include <cstddef>

namespace kalmo {

// How many points a navigator takes in one route, by what it reads: an itinerary 255 (later TomTom devices;
// earlier ones 48), a Garmin's GPX route 250 (its limit for a route it follows directly; some take 50 for a
// route it calculates on roads). Kalmo.ini may say otherwise.
struct RouteLimits {
    static constexpr std::size_t ItineraryPoints = 255;
    static constexpr std::size_t GpxPoints = 250;

    std::size_t itinerary = ItineraryPoints;
    std::size_t gpx = GpxPoints;

    std::size_t For(OutputFormat format) const { return format == OutputFormat::Gpx ? gpx : itinerary; }
};

} // namespace kalmo
