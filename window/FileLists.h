#pragma once

#include "delivery/DeviceLink.h"
#include "window/FormFace.h"
#include "window/ListedNames.h"

#include <string>
#include <vector>

namespace kalmo {

// The entries of the two check list boxes and what each stands for. The face shows them; only this class adds
// and removes them, so the face's entries and these are always the same, in the same order.
class FileLists {
public:
    explicit FileLists(FormFace& face) : m_face(face) {}

    // The device list of one tick, for the device the tick read: emptied while no device is connected,
    // rebuilt from the device's names when they changed or when the device or its folder is another one than
    // the entries were listed from (another card, another handheld, a navigator in its place), the ticks then
    // gone with the entries.
    void ShowDeviceFiles(const DeviceReading& device);
    // The route files in folder that are not listed yet are appended, each with the folder it was found in.
    void ListRouteFiles(const std::string& folder);

    // The delete command: every ticked route list, then every ticked file on the device, in the device and
    // folder its entry was listed from. An entry whose file could not be deleted stays, ticked, and the error
    // window names the file and the reason. True when a file on the device was deleted at once.
    bool DeleteTicked();

private:
    struct RouteList {
        std::string name;
        std::string folder;
    };

    void DeleteRouteLists();
    bool DeleteDeviceFiles();

    FormFace& m_face;
    std::vector<std::string> m_itineraries;
    // The device and folder the entries were listed from; none while nothing is listed.
    DeviceLink* m_device = nullptr;
    std::string m_deviceFolder;
    std::vector<RouteList> m_routeLists;
    // The names in PCFilesCLB, so that a tick finds out whether a name is listed without a search through it.
    ListedNames m_listedRouteNames;
};

} // namespace kalmo
