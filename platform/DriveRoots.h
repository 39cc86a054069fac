#pragma once

#include "platform/Event.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kalmo {

enum class DriveRootsWait {
    Changed, // the mounted file systems changed, or a folder came into a watched one (or may have: the caller
             // looks again)
    Woken,   // the wake event was set; it is reset
    TimedOut, // the time is up
    Stopped,  // the stop event is set
};

// Where removable storage is mounted, and a wait for a change of it or of the folders at a drive's root.
//
// Linux: the kernel's table of mounts (/proc/self/mountinfo), kept open and read again only after the kernel
// says it changed, so that a wait without a time limit costs nothing until something is mounted or unmounted.
// Folders on a drive are watched through inotify, which keeps nothing open on the drive: it can be unmounted
// at any time, and its watches go with it. Every file system that List gives is changed only through this
// kernel (a card in its reader, an image through its one FUSE process), so a watch hears of every folder
// made there; a FUSE file system whose storage another process changes behind it reports nothing (measured
// with a second fusefat on the same image), but no such file system is among those listed.
// Windows: the drive letters, looked at again whenever asked, as the system tells a program without a window
// nothing of their coming and going; no folder on a drive is watched, as a handle kept open on a drive would
// keep it from being ejected.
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
    // Which mount of a file system the last List found at root: a drive unmounted and mounted again, however
    // quickly, is another one (Linux: the mount's number in the table). 0 where the system does not tell
    // (Windows) or root was not listed.
    std::uint64_t MountAt(const std::string& root) const;

    // Waits until the mounted file systems change, wake or stop is set, or the time is up (a negative time
    // waits without limit). Where the system reports no changes (ReportsChanges() false), only the time
    // being up tells the caller to look again.
    DriveRootsWait Wait(const Event& stop, Event& wake, std::chrono::milliseconds timeout);

    // Whether Wait reports changes: then a caller with nothing to look after may wait without a time limit.
    bool ReportsChanges() const;

    // Has Wait report a folder made in folder, or moved into it, as Changed, and also the folder's watch
    // ending with the drive's unmounting. Watch a folder before looking into it: a folder made in between is
    // then reported, never missed. False where it cannot be watched (the system's limit of watches, no
    // access; always on Windows): only looking again finds such a folder there. The watch lasts until the
    // first EndOtherWatches that follows a look in which it was not asked for again. It may block on a drive
    // that does not answer: the caller's thread must be one that may wait for it.
    bool WatchForFolders(const std::string& folder);
    // Ends the watches that WatchForFolders was not asked for since the last call: those of drives that went,
    // or whose folders are no longer looked after.
    void EndOtherWatches();

private:
#ifndef _WIN32
    // Reads the watches' reports; true when one of them calls for another look.
    bool ReadWatchReports();

    int m_table = -1; // /proc/self/mountinfo, open for the poll that reports its changes
    std::map<std::string, unsigned> m_mounts; // the mount of each root of the last List
    int m_watches = -1;      // the inotify instance of the folder watches, made with the first one
    std::set<int> m_watched; // the watches in force
    std::set<int> m_renewed; // those asked for since the last EndOtherWatches
#endif
};

} // namespace kalmo
