#pragma once

#include "conversion/OutputFormat.h"

#include <string>

namespace kalmo {

// The folder of a drive that a navigator reads its routes from, and what it reads there: itineraries in a
// TomTom's "ITN", GPX routes in a Garmin's "Garmin/GPX".
struct NavigatorFolder {
    // As the system names it: "/media/anna/TOMTOM/ITN", "E:\ITN", "/media/x/GARMIN/Garmin/GPX"; empty when
    // the drive holds no navigator's folder.
    std::string path;
    OutputFormat format = OutputFormat::Itinerary;

    bool operator==(const NavigatorFolder&) const = default;
};

// The navigator's folder on the file system whose root is root: "ITN" at the root, else the folder that a
// Garmin's "Garmin/GarminDevice.xml" names for GPX files going into the unit (when it is there), else
// "Garmin/GPX"; the letters of each name in any case and the path spelt as on the drive. A drive that has
// both is taken for the itinerary navigator (the folder a TomTom reads is the one it was made for). An empty
// path when the drive has neither or cannot be read; only folders count, never a file or a link of that name.
NavigatorFolder FindNavigatorFolder(const std::string& root);

} // namespace kalmo
