#pragma once

#include "platform/Event.h"

#include <chrono>
#include <string>
#include <vector>

namespace kalmo {

enum class DriveRootsWait {
    Changed,  // the mounted file systems changed (or may have: the caller looks again)
    Woken,    // the wake event was set; it is reset
    TimedOut, // the time is up
    Stopped,  // the stop event is set
};

// Where removable storage is mounted, and a wait for a change of it.
//
// Linux: the kernel's table of mounts (/proc/self/mountinfo), kept open and read again only after the kernel
// says it changed, so that a wait without a time limit costs nothing until something is mounted or unmounted.
// Windows: the drive letters, looked at again whenever asked, as the system tells a program without a window
// nothing of their coming and going.
class DriveRoots {
public:
    DriveRoots();
    ~DriveRoots();
    DriveRoots(const DriveRoots&) = delete;
    DriveRoots& operator=(const DriveRoots&) = delete;

    // The roots of the file systems that may be a navigator's storage, in order, the first first. Linux: the
    // mount points of whole file systems of removable-storage types (never a network or pseudo file system),
    // in byte order, each only while the file system is still reachable there (not covered by a later
    // mount). Windows: "E:\" and so on for the removable and fixed drives from C: to Z:, never the drive
    // Windows itself is on, a network drive or a CD.
    std::vector<std::string> List();

    // Waits until the mounted file systems change, wake or stop is set, or the time is up (a negative time
    // waits without limit). Where the system reports no changes (ReportsChanges() false), only the time
    // being up tells the caller to look again.
    DriveRootsWait Wait(const Event& stop, Event& wake, std::chrono::milliseconds timeout);

    // Whether Wait reports changes: then a caller with nothing to look after may wait without a time limit.
    bool ReportsChanges() const;

private:
#ifndef _WIN32
    int m_table = -1; // /proc/self/mountinfo, open for the poll that reports its changes
#endif
};

} // namespace kalmo
