/*
 * Picks the served device for each tick by asking every link in list order, and forwards requests
 * for a fresh file list to all links.
 */
#include "delivery/DeviceChoice.h"

namespace kalmo {

// Returns the first link that is connected and has a non-empty folder. Otherwise it returns the
// first link's reading with link cleared, so no device is served; an empty list gives a default
// reading.
DeviceReading DeviceChoice::Read() const {
    DeviceReading first;
    for (const std::unique_ptr<DeviceLink>& link : m_links) {
        DeviceFolder folder = link->Folder();
        DeviceReading reading{link.get(), link->Connected(), std::move(folder.path), folder.format};
        if (reading.connected && !reading.folder.empty()) {
            return reading;
        }
        if (link == m_links.front()) {
            first = std::move(reading);
        }
    }
    first.link = nullptr;
    return first;
}

void DeviceChoice::AskForFiles() {
    for (const std::unique_ptr<DeviceLink>& link : m_links) {
        link->AskForFiles();
    }
}

} // namespace kalmo
