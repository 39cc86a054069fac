/*
 * Adapts the handheld's monitor to DeviceLink. Connection state, folder, file list and attach
 * count come from the monitor. Writes and deletes go through the device path helpers and
 * CeDeleteFile.
 */
#include "window/HandheldLink.h"

#include "device/RApi.h"
#include "device/TPDAConnectThread.h"
#include "device/WriteDeviceFile.h"
#include "platform/WideText.h"

namespace kalmo {

bool HandheldLink::Connected() const {
    return m_monitor.Connected();
}

NavigatorFolder HandheldLink::Folder() const {
    return {m_monitor.DevicePath(), DriveFormat::Itinerary};
}

TThreadStringList& HandheldLink::Files() {
    return m_monitor.DeviceFiles();
}

std::atomic<bool>& HandheldLink::FilesChanged() {
    return m_monitor.DeviceFilesChanged;
}

// Every name holding ".itn" in small letters, as the handheld's list has always been filled.
bool HandheldLink::Lists(std::string_view name) const {
    // The match is case-sensitive and may fall anywhere, so "TOUR.ITN" is not listed but
    // "tour.itn.bak" is.
    return name.find(".itn") != std::string_view::npos;
}

std::uint64_t HandheldLink::AttachedPasses() const {
    return m_monitor.AttachedPasses();
}

std::string HandheldLink::PathOf(const std::string& folder, const std::string& name) const {
    return folder + "\\" + name;
}

bool HandheldLink::Accepts(const std::string& folder, const std::string& name) const {
    return DeviceAcceptsFile(folder, name);
}

DeviceLink::WriteResult HandheldLink::Write(const std::string& folder, const std::string& name,
                                            const std::vector<std::string>& pieces) {
    // NotWritten, like any result not named here, falls through to the general message below.
    switch (WriteDeviceText(PathOf(folder, name), pieces)) {
    case DeviceWriteResult::Written:
        return {};
    case DeviceWriteResult::PathRefused:
        return {WriteResult::Status::Failed, "Der Pfad ist für den Pocket PC zu lang."};
    case DeviceWriteResult::NotCreated:
        return {WriteResult::Status::Failed, "Der Pocket PC legt die Datei nicht an."};
    case DeviceWriteResult::NotWritten:
        break;
    }
    return {WriteResult::Status::Failed, "Das Schreiben der Datei auf dem Pocket PC schlägt fehl."};
}

bool HandheldLink::Delete(const std::string& folder, const std::string& name) {
    DevicePathBuffer buffer;
    // If the path cannot be converted, CeDeleteFile is not called and false is returned; a nonzero
    // result from CeDeleteFile means the file was deleted.
    return ToDevicePath(PathOf(folder, name), buffer) && CeDeleteFile(buffer.data()) != 0;
}

const DeviceLink::Words& HandheldLink::Called() const {
    // Static, so the returned reference stays valid for the whole run.
    static constexpr Words Naming{"dem Pocket PC", "den Pocket PC", "der Pocket PC"};
    return Naming;
}

} // namespace kalmo
