#pragma once

#include "delivery/DeviceLink.h"
#include "window/FormFace.h"
#include "window/ListedNames.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kalmo {

// The entries of the two check list boxes and what each stands for. The face shows them; only this class adds
// and removes them, so the face's entries and these are always the same, in the same order: by name, as the
// desktop's file manager orders names (NameOrder).
class FileLists {
public:
    explicit FileLists(FormFace& face) : m_face(face) {}

    // The device list of one tick, for the device the tick read: emptied while no device is connected; when
    // the device's names changed, the entries of names that went go and new names come in, the other entries
    // keeping their ticks; rebuilt without ticks when the device or its folder is another one than the
    // entries were listed from (another card, another handheld, a navigator in its place, one plugged in
    // again).
    void ShowDeviceFiles(const DeviceReading& device);
    // The route files (never a folder) of the folder: those not listed yet come in, each with the folder it
    // was found in; an entry whose file has gone, there or in the folder it was listed from, goes.
    void ListRouteFiles(const std::string& folder);

    // The delete command: every ticked route list (into the desktop's trash), then every ticked file on the
    // device, in the device and folder its entry was listed from. An entry whose file could not be deleted
    // stays, ticked, and the error window names the file and the reason. True when a file on the device was
    // deleted at once.
    bool DeleteTicked();

private:
    struct Entry {
        std::string name;
        std::string key;    // NameSortKey: the entries are in this order
        std::string folder; // a route list's folder
    };

    // Puts an entry where its name's order places it, in the face too.
    void Insert(FormFace::FileList list, std::vector<Entry>& entries, Entry entry);
    void Remove(FormFace::FileList list, std::vector<Entry>& entries, std::size_t index);
    void ListDevice(const DeviceReading& device);
    void DeleteRouteLists();
    bool DeleteDeviceFiles();

    FormFace& m_face;
    std::vector<Entry> m_itineraries;
    // The device, its folder and its attachment that the entries were listed from; none while nothing is
    // listed.
    DeviceLink* m_device = nullptr;
    std::string m_deviceFolder;
    std::uint64_t m_deviceAttachments = 0;
    std::vector<Entry> m_routeLists;
    // The names in PCFilesCLB, so that a tick finds out whether a name is listed without a search through it.
    ListedNames m_listedRouteNames;
};

} // namespace kalmo
