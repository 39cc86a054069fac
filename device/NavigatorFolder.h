#pragma once

#include <string>
#include <string_view>

namespace kalmo {

// What a navigator mounted as a drive reads: itineraries (TomTom, folder "ITN") or GPX routes (Garmin,
// folder "Garmin/GPX").
enum class DriveFormat { None, Itinerary, Gpx };

// The extension of the files a navigator of this format reads: ".itn" or ".gpx"; empty for None.
std::string_view FileExtension(DriveFormat format);

// The folder of a drive that a navigator reads its routes from.
struct NavigatorFolder {
    std::string
        path; // as the system names it: "/media/anna/TOMTOM/ITN", "E:\ITN", "/media/x/GARMIN/Garmin/GPX"
    DriveFormat format = DriveFormat::None;

    bool operator==(const NavigatorFolder&) const = default;
};

// The navigator's folder on the file system whose root is root: "ITN" at the root, else "Garmin/GPX", the
// letters of each name in any case and the path spelt as on the drive. A drive that has both is taken for
// the itinerary navigator (the folder a TomTom reads is the one it was made for). Format None, and an empty
// path, when the drive has neither or cannot be read; only folders count, never a file or a link of that
// name.
NavigatorFolder FindNavigatorFolder(const std::string& root);

} // namespace kalmo
