#pragma once

#include "delivery/DeviceLink.h"

#include <chrono>
#include <memory>

namespace kalmo {

class DriveWriter;
class TDriveMonitor;

// A navigator mounted as a drive, through its monitor (TDriveMonitor): its folder "ITN" (itineraries) or
// "Garmin/GPX" (GPX routes) as the system names it. Files are written and deleted on a thread of the drive's
// own (DriveWriter), never on the caller's: a drive may stop answering (a FUSE or network drive whose server
// hangs), and then only that thread waits. Such a drive counts as not connected once it has not answered for
// a few seconds, and closing does not wait for it.
class DriveLink final : public DeviceLink {
public:
    // How long the drive may take to answer one call before it counts as not connected.
    static constexpr std::chrono::milliseconds AnswerLimit{5000};
    // How long stopping waits for the drive's threads before it leaves them to themselves.
    static constexpr std::chrono::milliseconds StopLimit{1000};

    DriveLink();
    ~DriveLink() override;

    void Start() override;
    void Stop() override;
    News TakeNews() override;
    bool Connected() const override;
    DeviceFolder Folder() const override;
    std::vector<std::string> Files() override;
    bool TakeFilesChanged() override;
    void AskForFiles() override;
    std::uint64_t AttachedPasses() const override;
    std::uint64_t Attachments() const override;
    std::string PathOf(const std::string& folder, const std::string& name) const override;
    bool Accepts(const std::string& folder, const std::string& name) const override;
    void BeginWrite(const std::string& folder, const std::string& name,
                    std::vector<std::string> pieces) override;
    std::optional<WriteResult> TakeWriteResult() override;
    DeleteResult Delete(const std::string& folder, const std::string& name) override;
    const Words& Called() const override;

    // The monitor, for tests that wait for what it finds.
    TDriveMonitor& Monitor() { return *m_monitor; }

private:
    std::unique_ptr<TDriveMonitor> m_monitor;
    std::unique_ptr<DriveWriter> m_writer;
    // The navigator's attachment whose leftovers were cleared.
    std::uint64_t m_cleared = 0;
};

} // namespace kalmo
