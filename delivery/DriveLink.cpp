#include "delivery/DriveLink.h"

#include "device/TDriveMonitor.h"
#include "device/WriteDriveFile.h"
#include "platform/FileSystem.h"

namespace kalmo {

DriveLink::DriveLink() : m_monitor(std::make_unique<TDriveMonitor>()) {}

DriveLink::~DriveLink() = default;

void DriveLink::Start() {
    m_monitor->Start();
}

void DriveLink::Stop() {
    m_monitor->Terminate();
    m_monitor->WaitFor();
}

bool DriveLink::Connected() const {
    return m_monitor->Connected();
}

DeviceFolder DriveLink::Folder() const {
    // Folder and format of one navigator: the monitor may take another one at any moment.
    const NavigatorFolder navigator = m_monitor->Navigator();
    return {navigator.path, navigator.format};
}

// The monitor lists only the files of the navigator's format.
std::vector<std::string> DriveLink::Files() {
    return m_monitor->DeviceFiles().Lines();
}

bool DriveLink::TakeFilesChanged() {
    return m_monitor->DeviceFilesChanged.exchange(false);
}

void DriveLink::AskForFiles() {
    m_monitor->DeviceFilesChanged = true;
}

std::uint64_t DriveLink::AttachedPasses() const {
    return m_monitor->AttachedPasses();
}

std::string DriveLink::PathOf(const std::string& folder, const std::string& name) const {
    return JoinPath(folder, name);
}

bool DriveLink::Accepts(const std::string& folder, const std::string& name) const {
    return DriveAcceptsFile(folder, name);
}

DeviceLink::WriteResult DriveLink::Write(const std::string& folder, const std::string& name,
                                         const std::vector<std::string>& pieces) {
    // The monitor lists the new file at its next pass, as the handheld's does; asking it to look at once
    // would have it read the drive just when the user may eject it after seeing the route arrive.
    const DriveWriteResult result = WriteDriveFile(folder, name, pieces);
    if (result.Written()) {
        return {};
    }
    return {result.status == DriveWriteResult::Status::NameRefused ? WriteResult::Status::NameRefused
                                                                   : WriteResult::Status::Failed,
            DriveWriteFailureText(result)};
}

bool DriveLink::Delete(const std::string& folder, const std::string& name) {
    if (DeleteDriveFile(folder, name) != 0) {
        return false;
    }
    m_monitor->DeviceFiles().DeleteIfPresent(name);
    m_monitor->DeviceFilesChanged = true;
    return true;
}

const DeviceLink::Words& DriveLink::Called() const {
    static constexpr Words Naming{"dem Navigationsgerät", "das Navigationsgerät", "das Navigationsgerät"};
    return Naming;
}

} // namespace kalmo
