#include "device/TDriveMonitor.h"

#include "intake/ListHold.h"
#include "platform/DriveFolder.h"
#include "platform/DriveRoots.h"
#include "platform/FileSystem.h"
#include "platform/QuietDriveErrors.h"

#include <chrono>

namespace kalmo {
namespace {

using namespace std::chrono_literals;

// How often the navigator's folder is listed while it is there, and how often drive letters are looked at
// where the system reports no change of them.
constexpr auto ListInterval = 1000ms;
// How often drives of removable storage that hold no navigator folder are looked at again where they cannot
// be watched for one being made (on Windows, or past the system's limit of watches): a folder ITN made on a
// card while it is mounted is found without anything being mounted again.
constexpr auto LookAgainInterval = 2000ms;
constexpr auto NoLimit = -1ms;

} // namespace

TDriveMonitor::TDriveMonitor() = default;

TDriveMonitor::~TDriveMonitor() {
    // The body uses the members below; it must be over before they go, even if the owner forgot to wait.
    Terminate();
    WaitFor();
}

std::string TDriveMonitor::DevicePath() const {
    std::lock_guard lock(m_navigatorLock);
    return m_navigator.path;
}

OutputFormat TDriveMonitor::Format() const {
    std::lock_guard lock(m_navigatorLock);
    return m_navigator.format;
}

NavigatorFolder TDriveMonitor::Navigator() const {
    std::lock_guard lock(m_navigatorLock);
    return m_navigator;
}

bool TDriveMonitor::ListingLongerThan(std::chrono::milliseconds limit) const {
    const std::int64_t started = m_passStarted.load();
    return started != 0 && std::chrono::steady_clock::now().time_since_epoch() -
                                   std::chrono::steady_clock::duration(started) >
                               limit;
}

void TDriveMonitor::Execute() {
    // An empty card reader must fail the look, not ask the user to insert a disk.
    const QuietDriveErrors quiet;
    DriveRoots roots;
    SetNotConnected();
    bool lookAround = true;
    while (!Terminated()) {
        bool failed = false;
        m_passStarted = std::chrono::steady_clock::now().time_since_epoch().count();
        try {
            RunPass(roots, lookAround);
        } catch (...) {
            // Nothing of an odd pass (memory running out, say) may end the monitor: the next pass starts
            // afresh.
            m_current = {};
            SetNotConnected();
            failed = true;
        }
        m_passStarted = 0;
        // While every drive of removable storage is watched for a navigator folder being made (or none is
        // mounted), only a change of the mounts or of a drive's root calls for another look; then the wait
        // costs nothing.
        std::chrono::milliseconds timeout = ListInterval;
        if (!Connected()) {
            timeout = roots.ReportsChanges() && m_drivesWatched && !failed ? NoLimit : LookAgainInterval;
        }
        switch (roots.Wait(StopEvent(), m_rescan, timeout)) {
        case DriveRootsWait::Stopped:
            return;
        case DriveRootsWait::Changed:
        case DriveRootsWait::Woken:
            lookAround = true;
            break;
        case DriveRootsWait::TimedOut:
            lookAround = !roots.ReportsChanges() || !Connected();
            break;
        }
    }
}

void TDriveMonitor::RunPass(DriveRoots& roots, bool lookAround) {
    // The navigator found before stays while its folder can be listed, even when another one came since.
    if (!m_current.path.empty()) {
        // A change of the mounts may be the navigator's drive unmounted and mounted again, however quickly (a
        // card pulled and put back): that counts as plugging it in again.
        if (lookAround && roots.ReportsChanges()) {
            roots.List();
            const std::uint64_t mount = roots.MountAt(m_currentRoot);
            if (mount != 0 && mount != m_currentMount) {
                m_currentMount = mount;
                ++m_attachments;
            }
        }
        if (ListNavigator(m_current)) {
            return;
        }
        m_current = {};
        SetNotConnected();
        lookAround = true;
    }
    if (!lookAround) {
        return;
    }
    const std::vector<std::string> found = roots.List();
    ++m_looks;
    m_drivesWatched = true;
    for (const std::string& root : found) {
        if (Terminated()) {
            return;
        }
        // Watched before it is looked at, so that a folder made in between is reported rather than missed: a
        // drive that holds no navigator folder now is looked at again only when one is made on it.
        m_drivesWatched = WatchRoot(roots, root) && m_drivesWatched;
        const NavigatorFolder navigator = FindNavigatorFolder(root);
        if (!navigator.path.empty() && ListNavigator(navigator)) {
            m_current = navigator;
            m_currentRoot = root;
            m_currentMount = roots.MountAt(root);
            ++m_attachments;
            break;
        }
    }
    roots.EndOtherWatches();
}

bool TDriveMonitor::WatchRoot(DriveRoots& roots, const std::string& root) {
    if (!roots.WatchForFolders(root)) {
        return false;
    }
    // A Garmin folder without its GPX folder yet: the GPX folder is made there, not at the root.
    std::string garmin;
    return FindFolderIgnoringCase(root, "Garmin", garmin) != 0 ||
           roots.WatchForFolders(JoinPath(root, garmin));
}

bool TDriveMonitor::ListNavigator(const NavigatorFolder& navigator) {
    std::vector<std::string> names;
    if (ListFilesWithExtension(navigator.path, ExtensionOf(navigator.format), names) != 0) {
        return false;
    }
    // The folder before the state, as for the handheld: a window that sees Connected finds the path set.
    SetNavigator(navigator);
    m_connected = true;
    MergeNames(names);
    ++m_attachedPasses;
    return true;
}

void TDriveMonitor::MergeNames(const std::vector<std::string>& names) {
    TStringList found;
    for (const std::string& name : names) {
        if (found.IndexOf(name) < 0) {
            found.Add(name);
        }
    }
    // One hold of the lock for the whole merge: the window never sees the list half rebuilt.
    ListHold hold(m_deviceFiles);
    bool gone = false;
    for (const std::string& listed : hold->Lines()) {
        if (found.IndexOf(listed) < 0) {
            gone = true;
            break;
        }
    }
    // A name that went (deleted, or another navigator in place of the last one) rebuilds the list, so that
    // the window never offers a file that is not there.
    if (gone) {
        hold->Clear();
        DeviceFilesChanged = true;
    }
    for (const std::string& name : found.Lines()) {
        if (hold->IndexOf(name) < 0) {
            hold->Add(name);
            DeviceFilesChanged = true;
        }
    }
}

void TDriveMonitor::SetNavigator(const NavigatorFolder& navigator) {
    std::lock_guard lock(m_navigatorLock);
    m_navigator = navigator;
}

void TDriveMonitor::SetNotConnected() {
    m_connected = false;
    {
        std::lock_guard lock(m_navigatorLock);
        m_navigator = {};
    }
    // The names of a navigator that went are no longer anywhere to be deleted or shown.
    ListHold hold(m_deviceFiles);
    if (hold->Count() > 0) {
        hold->Clear();
        DeviceFilesChanged = true;
    }
}

} // namespace kalmo
