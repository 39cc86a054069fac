#include "window/FileLists.h"

#include "conversion/RouteKinds.h"
#include "platform/FileKind.h"
#include "platform/FileSearch.h"
#include "platform/FileSystem.h"
#include "platform/NameOrder.h"
#include "platform/SystemError.h"
#include "platform/Trash.h"

#include <algorithm>
#include <unordered_set>

namespace kalmo {
namespace {

using FileList = FormFace::FileList;

} // namespace

void FileLists::Insert(FileList list, std::vector<Entry>& entries, Entry entry) {
    const auto at =
        std::upper_bound(entries.begin(), entries.end(), entry.key,
                         [](const std::string& key, const Entry& listed) { return key < listed.key; });
    const int index = static_cast<int>(at - entries.begin());
    m_face.InsertItem(list, index, entry.name);
    entries.insert(at, std::move(entry));
}

void FileLists::Remove(FileList list, std::vector<Entry>& entries, std::size_t index) {
    m_face.RemoveItem(list, static_cast<int>(index));
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
}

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
    const bool other = device.link != m_device || device.folder != m_deviceFolder ||
                       device.link->Attachments() != m_deviceAttachments;
    const bool changed = device.link->TakeFilesChanged();
    if (other) {
        if (!m_itineraries.empty()) {
            m_itineraries.clear();
            m_face.ClearItems(FileList::Device);
        }
        m_device = device.link;
        m_deviceFolder = device.folder;
        m_deviceAttachments = device.link->Attachments();
    } else if (!changed) {
        return;
    }
    ListDevice(device);
}

// The entries follow the device's names: those gone go, new ones come in; the rest keep their ticks.
void FileLists::ListDevice(const DeviceReading& device) {
    const std::vector<std::string> names = device.link->Files();
    const std::unordered_set<std::string_view> present(names.begin(), names.end());
    for (std::size_t i = m_itineraries.size(); i-- > 0;) {
        if (!present.contains(m_itineraries[i].name)) {
            Remove(FileList::Device, m_itineraries, i);
        }
    }
    std::unordered_set<std::string_view> listed;
    for (const Entry& entry : m_itineraries) {
        listed.insert(entry.name);
    }
    for (const std::string& name : names) {
        if (!listed.contains(name)) {
            Insert(FileList::Device, m_itineraries, {name, NameSortKey(name), {}});
        }
    }
}

void FileLists::ListRouteFiles(const std::string& folder) {
    const std::vector<std::string> names = FindFiles(folder, IsRouteFile);
    const std::unordered_set<std::string_view> found(names.begin(), names.end());
    // An entry whose file went (deleted by another program, its folder removed) goes: the list shows what is
    // there. One listed from another folder than the field's is looked at there.
    for (std::size_t i = m_routeLists.size(); i-- > 0;) {
        const Entry& entry = m_routeLists[i];
        const bool there = entry.folder == folder
                               ? found.contains(entry.name)
                               : KindOf(JoinPath(entry.folder, entry.name)) == FileKind::RegularFile;
        if (!there) {
            m_listedRouteNames.Remove(entry.name);
            Remove(FileList::Pc, m_routeLists, i);
        }
    }
    for (const std::string& name : names) {
        if (!m_listedRouteNames.Contains(name)) {
            m_listedRouteNames.Add(name);
            Insert(FileList::Pc, m_routeLists, {name, NameSortKey(name), folder});
        }
    }
}

bool FileLists::DeleteTicked() {
    DeleteRouteLists();
    return DeleteDeviceFiles();
}

// A route list is deleted in the folder where it was listed, whatever the field shows now: the user ticked
// that file, not one of the same name elsewhere. It goes into the desktop's trash, from where it can be put
// back.
void FileLists::DeleteRouteLists() {
    for (std::size_t i = m_routeLists.size(); i-- > 0;) {
        if (!m_face.ItemChecked(FileList::Pc, static_cast<int>(i))) {
            continue;
        }
        const Entry& entry = m_routeLists[i];
        const std::string path = JoinPath(entry.folder, entry.name);
        if (const int error = MoveToTrash(path); error != 0) {
            m_face.ShowError(CannotDeleteMessage(path, SystemErrorText(error)));
            continue;
        }
        m_listedRouteNames.Remove(entry.name);
        Remove(FileList::Pc, m_routeLists, i);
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
    for (std::size_t i = m_itineraries.size(); i-- > 0;) {
        if (!m_face.ItemChecked(FileList::Device, static_cast<int>(i))) {
            continue;
        }
        const DeviceLink::DeleteResult result = m_device->Delete(m_deviceFolder, m_itineraries[i].name);
        if (result.status == DeviceLink::DeleteResult::Status::Failed) {
            m_face.ShowError(result.message);
            continue;
        }
        // A deletion handed to the device's own thread goes from the list now; should it fail, the error
        // window says so and the entry comes back with the device's next list.
        deleted = deleted || result.status == DeviceLink::DeleteResult::Status::Deleted;
        Remove(FileList::Device, m_itineraries, i);
    }
    return deleted;
}

} // namespace kalmo
