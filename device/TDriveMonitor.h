#pragma once

#include "device/NavigatorFolder.h"
#include "intake/UThreadStringList.h"
#include "platform/Event.h"
#include "platform/WorkerThread.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace kalmo {

class DriveRoots;

// Finds a navigator mounted as a drive and publishes it for the window, as TPDAConnectThread publishes the
// handheld: whether one is there (Connected), its folder (DevicePath) and what it reads (Format), the names
// of its route files (DeviceFiles, with DeviceFilesChanged), and how many passes have found it
// (AttachedPasses).
//
// A navigator is a mounted file system with a folder "ITN" (itineraries) or "Garmin/GPX" (GPX routes) at its
// root (FindNavigatorFolder). With several, the first by mount point (by drive letter on Windows) is taken;
// the one taken stays while it is there, and when it goes the next one found takes its place in the same
// pass.
//
// Pacing: while a navigator is there, its folder is listed about once a second. Otherwise, on Linux, the
// monitor waits on the system's table of mounts and on a watch on the root (and a Garmin folder) of every
// drive of removable storage, and costs nothing until something is mounted or unmounted or a folder is made
// at such a root (a folder ITN made on a card while it is mounted is found at once); a drive that cannot be
// watched is looked at again every two seconds. On Windows it looks at the drive letters every two seconds.
// Rescan() wakes it at once. Nothing is kept open on the drive between passes: a watch does not keep a drive
// from being unmounted.
//
// Its link (delivery/DriveLink) reads it on the window's tick, much as the handheld's monitor is read:
//
//     const NavigatorFolder navigator = drives.Navigator();  // folder and format, one whole value
//     if (drives.Connected() && !navigator.path.empty()) {
//         // show navigator.path; list drives.DeviceFiles() when drives.DeviceFilesChanged is set
//         const DriveWriteResult result = WriteDriveFile(navigator.path, name, pieces);  // name: "Tour.itn"
//     }
//     DeleteDriveFile(navigator.path, name);                  // the window's delete command
//
// (The window's writes and deletions do not ask for a pass at once: the new state is listed at the next one,
// and a drive read just when the user ejects it after seeing a route arrive would be busy.)
class TDriveMonitor : public WorkerThread {
public:
    TDriveMonitor();
    ~TDriveMonitor() override;

    bool Connected() const { return m_connected.load(); }
    // The navigator's folder as the system names it, or empty; always a whole value.
    std::string DevicePath() const;
    OutputFormat Format() const;
    // Folder and format read together.
    NavigatorFolder Navigator() const;
    // The names of the navigator's route files (".itn" or ".gpx"), in the order first seen. Emptied when the
    // navigator goes.
    TThreadStringList& DeviceFiles() { return m_deviceFiles; }
    // Set when names are added or the list was built again; the window clears it after rebuilding its list.
    std::atomic<bool> DeviceFilesChanged{false};
    // How many passes have found a navigator and listed its folder.
    std::uint64_t AttachedPasses() const { return m_attachedPasses.load(); }
    // How many times a navigator has been taken: another one, or the same one plugged in again, however
    // quickly (on Linux its drive mounted anew).
    std::uint64_t Attachments() const { return m_attachments.load(); }

    // Asks for a pass at once: after the window wrote or deleted a file, or to look for navigators again.
    void Rescan() { m_rescan.Set(); }

    // Whether the pass going on has been waiting longer than limit for the drives to answer: one that stopped
    // answering (a FUSE or network drive whose server hangs) keeps this thread in a call until it does.
    bool ListingLongerThan(std::chrono::milliseconds limit) const;

    // How often the drives were looked through for a navigator: a figure for tests and diagnostics (a busy
    // loop shows here).
    std::uint64_t Looks() const { return m_looks.load(); }

protected:
    void Execute() override;

private:
    void RunPass(DriveRoots& roots, bool lookAround);
    // Watches a drive's root, and its Garmin folder, for a navigator folder being made; false where it
    // cannot.
    bool WatchRoot(DriveRoots& roots, const std::string& root);
    bool ListNavigator(const NavigatorFolder& navigator);
    void MergeNames(const std::vector<std::string>& names);
    void SetNavigator(const NavigatorFolder& navigator);
    void SetNotConnected();

    std::atomic<bool> m_connected{false};
    std::atomic<std::uint64_t> m_attachedPasses{0};
    std::atomic<std::uint64_t> m_looks{0};
    // When the pass going on began, in the steady clock's ticks; 0 between passes.
    std::atomic<std::int64_t> m_passStarted{0};
    mutable std::mutex m_navigatorLock;
    NavigatorFolder m_navigator; // published: guarded by m_navigatorLock
    NavigatorFolder m_current;   // the monitor thread's own
    std::string m_currentRoot;   // the drive it is on, and that drive's mount: the monitor thread's own
    std::uint64_t m_currentMount = 0;
    std::atomic<std::uint64_t> m_attachments{0};
    bool m_drivesWatched = true; // every drive of the last look is watched; the monitor thread's own
    Event m_rescan;
    TThreadStringList m_deviceFiles;
};

} // namespace kalmo
