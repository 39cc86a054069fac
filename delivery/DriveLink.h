#pragma once

#include "delivery/DeviceLink.h"

#include <memory>

namespace kalmo {

class TDriveMonitor;

// A navigator mounted as a drive, through its monitor (TDriveMonitor): its folder "ITN" (itineraries) or
// "Garmin/GPX" (GPX routes) as the system names it, each file written under a temporary name and renamed into
// place.
class DriveLink final : public DeviceLink {
public:
    DriveLink();
    ~DriveLink() override;

    void Start() override;
    void Stop() override;
    bool Connected() const override;
    DeviceFolder Folder() const override;
    std::vector<std::string> Files() override;
    bool TakeFilesChanged() override;
    void AskForFiles() override;
    std::uint64_t AttachedPasses() const override;
    std::string PathOf(const std::string& folder, const std::string& name) const override;
    bool Accepts(const std::string& folder, const std::string& name) const override;
    WriteResult Write(const std::string& folder, const std::string& name,
                      const std::vector<std::string>& pieces) override;
    bool Delete(const std::string& folder, const std::string& name) override;
    const Words& Called() const override;

    // The monitor, for tests that wait for what it finds.
    TDriveMonitor& Monitor() { return *m_monitor; }

private:
    std::unique_ptr<TDriveMonitor> m_monitor;
};

} // namespace kalmo
