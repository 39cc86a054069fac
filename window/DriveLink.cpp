#include "window/DriveLink.h"

#include "device/TDriveMonitor.h"
#include "device/WriteDriveFile.h"
#include "platform/FileSystem.h"

namespace kalmo {

bool DriveLink::Connected() const {
    return m_monitor.Connected();
}

NavigatorFolder DriveLink::Folder() const {
    return m_monitor.Navigator();
}

TThreadStringList& DriveLink::Files() {
    return m_monitor.DeviceFiles();
}

std::atomic<bool>& DriveLink::FilesChanged() {
    return m_monitor.DeviceFilesChanged;
}

std::uint64_t DriveLink::AttachedPasses() const {
    return m_monitor.AttachedPasses();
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
    return DeleteDriveFile(folder, name) == 0;
}

const DeviceLink::Words& DriveLink::Called() const {
    static constexpr Words Naming{"dem Navigationsgerät", "das Navigationsgerät", "das Navigationsgerät"};
    return Naming;
}

} // namespace kalmo
