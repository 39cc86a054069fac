#include "device/NavigatorFolder.h"

#include "device/GarminDevice.h"
#include "platform/DriveFolder.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace kalmo {
namespace {

// The folder at relative ("Garmin/NewFiles") below root, each name matched in any case and spelt as on the
// drive; empty when one of them is not there.
std::string FolderBelow(const std::string& root, const std::string& relative) {
    std::string folder = root;
    std::string spelt;
    for (std::size_t begin = 0; begin <= relative.size();) {
        const std::size_t end = std::min(relative.find('/', begin), relative.size());
        if (FindFolderIgnoringCase(folder, std::string_view(relative).substr(begin, end - begin), spelt) !=
            0) {
            return {};
        }
        folder = JoinPath(folder, spelt);
        begin = end + 1;
    }
    return folder;
}

} // namespace

NavigatorFolder FindNavigatorFolder(const std::string& root) {
    std::string spelt;
    if (FindFolderIgnoringCase(root, "ITN", spelt) == 0) {
        return {JoinPath(root, spelt), OutputFormat::Itinerary};
    }
    if (FindFolderIgnoringCase(root, "Garmin", spelt) == 0) {
        const std::string garmin = JoinPath(root, spelt);
        // Where the unit says it takes GPX files in, when that folder is there.
        if (const std::optional<std::string> input =
                GarminGpxInputPath(JoinPath(garmin, "GarminDevice.xml"))) {
            if (std::string folder = FolderBelow(root, *input); !folder.empty()) {
                return {std::move(folder), OutputFormat::Gpx};
            }
        }
        if (FindFolderIgnoringCase(garmin, "GPX", spelt) == 0) {
            return {JoinPath(garmin, spelt), OutputFormat::Gpx};
        }
    }
    return {};
}

} // namespace kalmo
