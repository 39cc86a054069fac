#include "window/DeviceChoice.h"

namespace kalmo {

DeviceReading DeviceChoice::Read() {
    NavigatorFolder folder = m_handheld.Folder();
    DeviceReading reading{&m_handheld, m_handheld.Connected(), std::move(folder.path), folder.format};
    if (reading.connected && !reading.folder.empty()) {
        return reading;
    }
    if (m_drives.Connected()) {
        // Folder and format of one navigator: the monitor may take another one at any moment.
        if (NavigatorFolder navigator = m_drives.Folder(); !navigator.path.empty()) {
            return {&m_drives, true, std::move(navigator.path), navigator.format};
        }
    }
    reading.link = nullptr;
    return reading;
}

void DeviceChoice::AskForLists() {
    m_handheld.FilesChanged() = true;
    m_drives.FilesChanged() = true;
}

} // namespace kalmo
