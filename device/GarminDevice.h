#pragma once

#include <optional>
#include <string>

namespace kalmo {

// Where a Garmin takes GPX files in, as its description of itself on the drive ("Garmin/GarminDevice.xml")
// says: the path of the first file of the data type "GPSData" with the extension GPX that goes into the unit
// ("InputToUnit" or "InputOutput"), relative to the drive's root with "/" between its folders ("Garmin/GPX"
// on handhelds, "Garmin/NewFiles" on many others). None when the description is not there, cannot be read,
// names no such file, or names a path that leaves the drive (absolute, or with "..").
std::optional<std::string> GarminGpxInputPath(const std::string& descriptionPath);

} // namespace kalmo
