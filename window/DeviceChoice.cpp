#include "window/DeviceChoice.h"

namespace kalmo {

DeviceReading DeviceChoice::Read() {
    DeviceReading reading{&m_handheld, m_handheld.Connected(), m_handheld.Folder()};
    if (reading.connected && !reading.folder.empty()) {
        return reading;
    }
    if (m_drives.Connected()) {
        if (std::string folder = m_drives.Folder(); !folder.empty()) {
            return {&m_drives, true, std::move(folder)};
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
