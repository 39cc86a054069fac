#pragma once

#include "window/FormFace.h"
#include "window/ListedNames.h"

#include <string>
#include <vector>

namespace kalmo {

class TPDAConnectThread;

// The entries of the two check list boxes and what each stands for. The face shows them; only this class adds
// and removes them, so the face's entries and these are always the same, in the same order.
class FileLists {
public:
    explicit FileLists(FormFace& face) : m_face(face) {}

    // The device list of one tick, for the device folder the tick read: emptied while no handheld is
    // connected, rebuilt from the monitor's names when they changed or when the folder is another one than
    // the entries were listed from (another card, another handheld), the ticks then gone with the entries.
    void ShowDeviceFiles(TPDAConnectThread& monitor, const std::string& devicePath, bool connected);
    // The route lists in folder that are not listed yet are appended, each with the folder it was found in.
    void ListRouteFiles(const std::string& folder);

    // The delete command: every ticked route list, then every ticked itinerary on the handheld (monitor,
    // which may be empty), in the device folder its entry was listed from. An entry whose file could not be
    // deleted stays, ticked. True when a file on the handheld was deleted.
    bool DeleteTicked(TPDAConnectThread* monitor);

private:
    struct RouteList {
        std::string name;
        std::string folder;
    };

    void DeleteRouteLists();
    bool DeleteItineraries(TPDAConnectThread& monitor);

    FormFace& m_face;
    std::vector<std::string> m_itineraries;
    // The device folder the itineraries were listed from; empty while none are listed.
    std::string m_deviceFolder;
    std::vector<RouteList> m_routeLists;
    // The names in PCFilesCLB, so that a tick finds out whether a name is listed without a search through it.
    ListedNames m_listedRouteNames;
};

} // namespace kalmo
