#include "device/NavigatorFolder.h"

#include "platform/DriveFolder.h"
#include "platform/FileSystem.h"

namespace kalmo {

std::string_view FileExtension(DriveFormat format) {
    switch (format) {
    case DriveFormat::Itinerary:
        return ".itn";
    case DriveFormat::Gpx:
        return ".gpx";
    case DriveFormat::None:
        break;
    }
    return {};
}

NavigatorFolder FindNavigatorFolder(const std::string& root) {
    std::string spelt;
    if (FindFolderIgnoringCase(root, "ITN", spelt) == 0) {
        return {JoinPath(root, spelt), DriveFormat::Itinerary};
    }
    if (FindFolderIgnoringCase(root, "Garmin", spelt) == 0) {
        const std::string garmin = JoinPath(root, spelt);
        if (FindFolderIgnoringCase(garmin, "GPX", spelt) == 0) {
            return {JoinPath(garmin, spelt), DriveFormat::Gpx};
        }
    }
    return {};
}

} // namespace kalmo
