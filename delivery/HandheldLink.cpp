#include "delivery/HandheldLink.h"

#include "device/RApi.h"
#include "device/TPDAConnectThread.h"
#include "device/WriteDeviceFile.h"

#include <utility>

namespace kalmo {

HandheldLink::HandheldLink() : m_monitor(std::make_unique<TPDAConnectThread>()) {}

HandheldLink::~HandheldLink() = default;

void HandheldLink::Start() {
    m_monitor->Start();
}

void HandheldLink::Stop() {
    try {
        CeRapiUninit();
    } catch (...) {
        // Ending a connection that may not exist: nothing to tell anyone.
    }
    // The monitor's wait lasts until its loop notices the stop request.
    m_monitor->Terminate();
    m_monitor->WaitFor();
}

// The monitor goes on trying to load the library every second; the user hears of it once.
DeviceLink::News HandheldLink::TakeNews() {
    if (m_only32BitTold || !RapiOnly32Bit()) {
        return {};
    }
    m_only32BitTold = true;
    return {{std::string(Only32BitLibraryMessage)}, false};
}

bool HandheldLink::Connected() const {
    return m_monitor->Connected();
}

DeviceFolder HandheldLink::Folder() const {
    return {m_monitor->DevicePath(), OutputFormat::Itinerary};
}

// Every name holding the itinerary's extension in small letters, as the handheld's list has always been
// filled.
std::vector<std::string> HandheldLink::Files() {
    const std::string_view extension = ExtensionOf(OutputFormat::Itinerary);
    std::vector<std::string> names = m_monitor->DeviceFiles().Lines();
    std::erase_if(names,
                  [extension](const std::string& name) { return name.find(extension) == std::string::npos; });
    return names;
}

bool HandheldLink::TakeFilesChanged() {
    return m_monitor->DeviceFilesChanged.exchange(false);
}

void HandheldLink::AskForFiles() {
    m_monitor->DeviceFilesChanged = true;
}

std::uint64_t HandheldLink::AttachedPasses() const {
    return m_monitor->AttachedPasses();
}

std::string HandheldLink::PathOf(const std::string& folder, const std::string& name) const {
    return folder + "\\" + name;
}

bool HandheldLink::Accepts(const std::string& folder, const std::string& name) const {
    return DeviceAcceptsFile(folder, name);
}

void HandheldLink::BeginWrite(const std::string& folder, const std::string& name,
                              std::vector<std::string> pieces) {
    switch (WriteDeviceText(PathOf(folder, name), pieces)) {
    case DeviceWriteResult::Written:
        m_written = WriteResult{};
        return;
    case DeviceWriteResult::PathRefused:
        m_written = WriteResult{WriteResult::Status::Failed, "Der Pfad ist für den Pocket PC zu lang."};
        return;
    case DeviceWriteResult::NotCreated:
        m_written = WriteResult{WriteResult::Status::Failed, "Der Pocket PC legt die Datei nicht an."};
        return;
    case DeviceWriteResult::NotWritten:
        break;
    }
    m_written =
        WriteResult{WriteResult::Status::Failed, "Das Schreiben der Datei auf dem Pocket PC schlägt fehl."};
}

std::optional<DeviceLink::WriteResult> HandheldLink::TakeWriteResult() {
    return std::exchange(m_written, std::nullopt);
}

DeviceLink::DeleteResult HandheldLink::Delete(const std::string& folder, const std::string& name) {
    if (!DeleteDeviceFile(PathOf(folder, name))) {
        // The library tells no reason the user could act on.
        return {DeleteResult::Status::Failed,
                CannotDeleteMessage(PathOf(folder, name), "Der Pocket PC löscht die Datei nicht.")};
    }
    // Gone from the monitor's names at once, so that the list built next does not show it again before the
    // monitor's next pass.
    m_monitor->DeviceFiles().DeleteIfPresent(name);
    m_monitor->DeviceFilesChanged = true;
    return {};
}

const DeviceLink::Words& HandheldLink::Called() const {
    static constexpr Words Naming{"dem Pocket PC", "den Pocket PC", "der Pocket PC"};
    return Naming;
}

} // namespace kalmo
