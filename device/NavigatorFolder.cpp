#include "device/NavigatorFolder.h"

#include "platform/DriveFolder.h"
#include "platform/FileSystem.h"

namespace kalmo {

NavigatorFolder FindNavigatorFolder(const std::string& root) {
    std::string spelt;
    if (FindFolderIgnoringCase(root, "ITN", spelt) == 0) {
        return {JoinPath(root, spelt), OutputFormat::Itinerary};
    }
    if (FindFolderIgnoringCase(root, "Garmin", spelt) == 0) {
        const std::string garmin = JoinPath(root, spelt);
        if (FindFolderIgnoringCase(garmin, "GPX", spelt) == 0) {
            return {JoinPath(garmin, spelt), OutputFormat::Gpx};
        }
    }
    return {};
}

} // namespace kalmo
