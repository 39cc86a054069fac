#include "window/FileLists.h"

#include "conversion/RouteKinds.h"
#include "platform/FileSearch.h"
#include "platform/FileSystem.h"
#include "platform/SystemError.h"

#include <cerrno>

namespace kalmo {
namespace {

using FileList = FormFace::FileList;

} // namespace

void FileLists::ShowDeviceFiles(const DeviceReading& device) {
    if (device.link == nullptr || !device.connected || device.folder.empty()) {
        // Clearing an empty box still repaints it, once a second for as long as no device is there.
        if (!m_itineraries.empty()) {
            m_itineraries.clear();
            m_face.ClearItems(FileList::Device);
        }
        m_device = nullptr;
        m_deviceFolder.clear();
        return;
    }
    // The names of two cards can be the same: a tick on an entry must never come to stand for a file on
    // another card, or another device, than the one it was listed from.
    const bool other = device.link != m_device || device.folder != m_deviceFolder;
    if (!device.link->TakeFilesChanged() && !other) {
        return;
    }
    m_itineraries.clear();
    m_face.ClearItems(FileList::Device);
    m_device = device.link;
    m_deviceFolder = device.folder;
    for (std::string& name : device.link->Files()) {
        m_face.AddItem(FileList::Device, name);
        m_itineraries.push_back(std::move(name));
    }
}

void FileLists::ListRouteFiles(const std::string& folder) {
    for (std::string& name : FindFiles(folder, IsRouteFile)) {
        if (!m_listedRouteNames.Contains(name)) {
            m_listedRouteNames.Add(name);
            m_face.AddItem(FileList::Pc, name);
            m_routeLists.push_back({std::move(name), folder});
        }
    }
}

bool FileLists::DeleteTicked() {
    DeleteRouteLists();
    return DeleteDeviceFiles();
}

// A route list is deleted in the folder where it was listed, whatever the field shows now: the user ticked
// that file, not one of the same name elsewhere.
void FileLists::DeleteRouteLists() {
    for (int i = static_cast<int>(m_routeLists.size()) - 1; i >= 0; --i) {
        if (!m_face.ItemChecked(FileList::Pc, i)) {
            continue;
        }
        const RouteList& entry = m_routeLists[static_cast<std::size_t>(i)];
        const std::string path = JoinPath(entry.folder, entry.name);
        if (!RemoveFile(path)) {
            m_face.ShowError(CannotDeleteMessage(path, SystemErrorText(errno)));
            continue;
        }
        m_listedRouteNames.Remove(entry.name);
        m_routeLists.erase(m_routeLists.begin() + i);
        m_face.RemoveItem(FileList::Pc, i);
    }
}

// A file is deleted on the device and in the folder its entry was listed from, whatever the monitors have
// found since: should that card have gone, the deletion fails and the file of that name on another card
// stays.
bool FileLists::DeleteDeviceFiles() {
    if (m_device == nullptr) {
        return false;
    }
    bool deleted = false;
    for (int i = static_cast<int>(m_itineraries.size()) - 1; i >= 0; --i) {
        if (!m_face.ItemChecked(FileList::Device, i)) {
            continue;
        }
        const std::string& name = m_itineraries[static_cast<std::size_t>(i)];
        const DeviceLink::DeleteResult result = m_device->Delete(m_deviceFolder, name);
        if (result.status == DeviceLink::DeleteResult::Status::Failed) {
            m_face.ShowError(result.message);
            continue;
        }
        // A deletion handed to the device's own thread goes from the list now; should it fail, the error
        // window says so and the entry comes back with the device's next list.
        deleted = deleted || result.status == DeviceLink::DeleteResult::Status::Deleted;
        m_itineraries.erase(m_itineraries.begin() + i);
        m_face.RemoveItem(FileList::Device, i);
    }
    return deleted;
}

} // namespace kalmo
