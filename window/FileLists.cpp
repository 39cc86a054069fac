#include "window/FileLists.h"

#include "device/RApi.h"
#include "device/TPDAConnectThread.h"
#include "intake/ListHold.h"
#include "platform/FileSearch.h"
#include "platform/FileSystem.h"
#include "platform/WideText.h"

namespace kalmo {
namespace {

using FileList = FormFace::FileList;

} // namespace

void FileLists::ShowDeviceFiles(TPDAConnectThread& monitor, const std::string& devicePath, bool connected) {
    if (!connected || devicePath.empty()) {
        // Clearing an empty box still repaints it, once a second for as long as no handheld is there.
        if (!m_itineraries.empty()) {
            m_itineraries.clear();
            m_face.ClearItems(FileList::Device);
        }
        m_deviceFolder.clear();
        monitor.DeviceFilesChanged = true;
        return;
    }
    // The names of two cards can be the same: a tick on an entry must never come to stand for a file on
    // another card than the one it was listed from.
    const bool otherFolder = devicePath != m_deviceFolder;
    if (!monitor.DeviceFilesChanged.exchange(false) && !otherFolder) {
        return;
    }
    m_itineraries.clear();
    m_face.ClearItems(FileList::Device);
    m_deviceFolder = devicePath;
    // One copy under one hold of the lock: the monitor may clear and refill the list at any moment.
    for (std::string& name : monitor.DeviceFiles().Lines()) {
        if (name.find(".itn") != std::string::npos) {
            m_face.AddItem(FileList::Device, name);
            m_itineraries.push_back(std::move(name));
        }
    }
}

void FileLists::ListRouteFiles(const std::string& folder) {
    for (std::string& name : FindFilesByExtension(folder, ".txt")) {
        if (!m_listedRouteNames.Contains(name)) {
            m_listedRouteNames.Add(name);
            m_face.AddItem(FileList::Pc, name);
            m_routeLists.push_back({std::move(name), folder});
        }
    }
}

bool FileLists::DeleteTicked(TPDAConnectThread* monitor) {
    DeleteRouteLists();
    return monitor != nullptr && DeleteItineraries(*monitor);
}

// A route list is deleted in the folder where it was listed, whatever the field shows now: the user ticked
// that file, not one of the same name elsewhere.
void FileLists::DeleteRouteLists() {
    for (int i = static_cast<int>(m_routeLists.size()) - 1; i >= 0; --i) {
        if (!m_face.ItemChecked(FileList::Pc, i)) {
            continue;
        }
        const RouteList& entry = m_routeLists[static_cast<std::size_t>(i)];
        if (!RemoveFile(JoinPath(entry.folder, entry.name))) {
            continue;
        }
        m_listedRouteNames.Remove(entry.name);
        m_routeLists.erase(m_routeLists.begin() + i);
        m_face.RemoveItem(FileList::Pc, i);
    }
}

// An itinerary is deleted in the device folder its entry was listed from, whatever the monitor has found
// since: should that card have gone, the deletion fails and the file of that name on another card stays.
bool FileLists::DeleteItineraries(TPDAConnectThread& monitor) {
    // Without a device folder the path would name a file in the handheld's root, which nobody listed.
    if (m_deviceFolder.empty()) {
        return false;
    }
    bool deleted = false;
    for (int i = static_cast<int>(m_itineraries.size()) - 1; i >= 0; --i) {
        if (!m_face.ItemChecked(FileList::Device, i)) {
            continue;
        }
        const std::string& name = m_itineraries[static_cast<std::size_t>(i)];
        DevicePathBuffer buffer;
        if (!ToDevicePath(m_deviceFolder + "\\" + name, buffer) || CeDeleteFile(buffer.data()) == 0) {
            continue;
        }
        deleted = true;
        {
            ListHold hold(monitor.DeviceFiles());
            const int index = hold->IndexOf(name);
            if (index >= 0) {
                hold->Delete(index);
            }
        }
        monitor.DeviceFilesChanged = true;
        m_itineraries.erase(m_itineraries.begin() + i);
        m_face.RemoveItem(FileList::Device, i);
    }
    return deleted;
}

} // namespace kalmo
