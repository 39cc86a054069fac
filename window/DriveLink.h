#pragma once

#include "window/DeviceLink.h"

namespace kalmo {

class TDriveMonitor;

// A navigator mounted as a drive, through its monitor (TDriveMonitor): its folder "ITN" or "Garmin/GPX" as
// the system names it, each file written under a temporary name and renamed into place.
class DriveLink final : public DeviceLink {
public:
    explicit DriveLink(TDriveMonitor& monitor) : m_monitor(monitor) {}

    bool Connected() const override;
    NavigatorFolder Folder() const override;
    TThreadStringList& Files() override;
    std::atomic<bool>& FilesChanged() override;
    bool Lists(std::string_view) const override { return true; }
    std::uint64_t AttachedPasses() const override;
    std::string PathOf(const std::string& folder, const std::string& name) const override;
    bool Accepts(const std::string& folder, const std::string& name) const override;
    WriteResult Write(const std::string& folder, const std::string& name,
                      const std::vector<std::string>& pieces) override;
    bool Delete(const std::string& folder, const std::string& name) override;
    const Words& Called() const override;

private:
    TDriveMonitor& m_monitor;
};

} // namespace kalmo
