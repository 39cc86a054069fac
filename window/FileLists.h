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

    // The device list of one tick: emptied while no handheld is connected, rebuilt from the monitor's names
    // when they changed.
    void ShowDeviceFiles(TPDAConnectThread& monitor, bool connected);
    // The route lists in folder that are not listed yet are appended, each with the folder it was found in.
    void ListRouteFiles(const std::string& folder);

    // The delete command: every ticked route list, then every ticked itinerary on the handheld (monitor,
    // which may be empty). An entry whose file could not be deleted stays, ticked.
    void DeleteTicked(TPDAConnectThread* monitor);

private:
    struct RouteList {
        std::string name;
        std::string folder;
    };

    void DeleteRouteLists();
    void DeleteItineraries(TPDAConnectThread& monitor);

    FormFace& m_face;
    std::vector<std::string> m_itineraries;
    std::vector<RouteList> m_routeLists;
    // The names in PCFilesCLB, so that a tick finds out whether a name is listed without a search through it.
    ListedNames m_listedRouteNames;
};

} // namespace kalmo
