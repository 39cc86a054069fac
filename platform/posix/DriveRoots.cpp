#include "platform/DriveRoots.h"

#include "platform/Deadline.h"
#include "platform/FileIo.h"
#include "platform/MountInfo.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace kalmo {
namespace {

constexpr const char* MountTable = "/proc/self/mountinfo";

// The whole table from its start: the kernel builds it afresh for each read from the beginning.
bool ReadTable(int fd, std::string& text) {
    text.clear();
    return SeekTo(fd, 0) && ReadToEnd(fd, text);
}

// Whether path is the root of the file system with this device: a later mount on the same point (or above
// it) covers the file system, and what is reached through the path is then another one.
bool ReachableAt(const std::string& path, unsigned major, unsigned minor) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_dev == ::makedev(major, minor);
}

// What a folder's watch reports: a folder made in it or moved into it. Files come and go unheard of: a card's
// photos copied to its root are no navigator. The watch's end (IN_UNMOUNT, IN_IGNORED) is reported always.
constexpr std::uint32_t WatchedChanges = IN_CREATE | IN_MOVED_TO;

} // namespace

DriveRoots::DriveRoots() : m_table(::open(MountTable, O_RDONLY | O_CLOEXEC)) {}

DriveRoots::~DriveRoots() {
    if (m_table >= 0) {
        ::close(m_table);
    }
    // Closing the instance ends its watches.
    if (m_watches >= 0) {
        ::close(m_watches);
    }
}

bool DriveRoots::ReportsChanges() const {
    return m_table >= 0;
}

std::vector<std::string> DriveRoots::List() {
    std::vector<std::string> roots;
    m_mounts.clear();
    std::string text;
    if (m_table < 0 || !ReadTable(m_table, text)) {
        return roots;
    }
    std::vector<MountEntry> entries = ParseMountInfo(text);
    // The type is decided from the table alone: a file system of another type (a network share that may
    // hang, a pseudo file system) is never looked at.
    std::erase_if(entries, [](const MountEntry& entry) {
        return !IsRemovableStorageType(entry.type) || entry.root != "/" || entry.mountPoint.empty();
    });
    std::sort(entries.begin(), entries.end(),
              [](const MountEntry& a, const MountEntry& b) { return a.mountPoint < b.mountPoint; });
    for (const MountEntry& entry : entries) {
        if ((roots.empty() || roots.back() != entry.mountPoint) &&
            ReachableAt(entry.mountPoint, entry.major, entry.minor)) {
            roots.push_back(entry.mountPoint);
            m_mounts[entry.mountPoint] = entry.id;
        }
    }
    return roots;
}

std::uint64_t DriveRoots::MountAt(const std::string& root) const {
    const auto mount = m_mounts.find(root);
    return mount == m_mounts.end() ? 0 : mount->second;
}

bool DriveRoots::WatchForFolders(const std::string& folder) {
    if (m_watches < 0) {
        m_watches = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_watches < 0) {
            return false;
        }
    }
    // Asked again for a folder already watched, the system gives the same watch. Asked for the same path
    // after another file system was mounted over it, it gives a new one; the old one ends with the look.
    const int watch =
        ::inotify_add_watch(m_watches, folder.c_str(), WatchedChanges | IN_ONLYDIR | IN_DONT_FOLLOW);
    if (watch < 0) {
        return false;
    }
    m_watched.insert(watch);
    m_renewed.insert(watch);
    return true;
}

void DriveRoots::EndOtherWatches() {
    for (const int watch : m_watched) {
        if (!m_renewed.contains(watch)) {
            // Its report of the end (IN_IGNORED) comes for a watch no longer in force, and is passed over.
            ::inotify_rm_watch(m_watches, watch);
        }
    }
    m_watched = std::move(m_renewed);
    m_renewed.clear();
}

bool DriveRoots::ReadWatchReports() {
    // Room for at least one report with the longest name.
    alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
    bool lookAgain = false;
    for (;;) {
        const ssize_t length = ::read(m_watches, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR) {
            continue;
        }
        if (length < 0 && errno == EAGAIN) {
            return lookAgain;
        }
        if (length <= 0) {
            // A read that fails otherwise could not be read past, and the poll would find the reports there
            // at once again: the watches are given up, and the look that follows makes them anew.
            ::close(m_watches);
            m_watches = -1;
            m_watched.clear();
            m_renewed.clear();
            return true;
        }
        for (ssize_t offset = 0; offset < length;) {
            inotify_event event{};
            std::memcpy(&event, buffer + offset, sizeof event);
            offset += static_cast<ssize_t>(sizeof event + event.len);
            if ((event.mask & IN_Q_OVERFLOW) != 0) {
                lookAgain = true;
            } else if ((event.mask & IN_IGNORED) != 0) {
                // The watch ended: its drive was unmounted, or its folder removed. One of ours that was in
                // force is asked for again at the next look, if its folder is still there.
                if (m_watched.erase(event.wd) + m_renewed.erase(event.wd) > 0) {
                    lookAgain = true;
                }
            } else if ((event.mask & IN_UNMOUNT) != 0 ||
                       ((event.mask & WatchedChanges) != 0 && (event.mask & IN_ISDIR) != 0)) {
                lookAgain = lookAgain || m_watched.contains(event.wd);
            }
        }
    }
}

DriveRootsWait DriveRoots::Wait(const Event& stop, Event& wake, std::chrono::milliseconds timeout) {
    // The table reports a change as POLLPRI (with POLLERR), once: the poll that sees it takes it. A folder
    // made in a watched one makes the watches readable; the poll passes over them while there are none.
    pollfd fds[4] = {{stop.Handle(), POLLIN, 0},
                     {m_table, POLLPRI, 0},
                     {wake.Handle(), POLLIN, 0},
                     {m_watches, POLLIN, 0}};
    const bool forever = timeout.count() < 0;
    const auto deadline = DeadlineAfter(timeout);
    for (;;) {
        const int waitMs = forever ? -1 : static_cast<int>(MillisecondsLeft(deadline, 1 << 30));
        const int ready = ::poll(fds, 4, waitMs);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            // A poll that fails cannot be waited on: the caller looks again, as after a change, after a rest
            // that keeps it from asking at once again.
            std::this_thread::sleep_for(std::chrono::seconds(1));
            return DriveRootsWait::Changed;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            return DriveRootsWait::Stopped;
        }
        // Read whenever readable, so that reports nobody needs (a file made at a root) do not stay readable.
        const bool folderCame = (fds[3].revents & POLLIN) != 0 && ReadWatchReports();
        fds[3].fd = m_watches;
        const bool changed = (fds[1].revents & (POLLPRI | POLLERR)) != 0 || folderCame;
        const bool woken = (fds[2].revents & POLLIN) != 0;
        if (woken) {
            wake.Reset();
        }
        if (changed) {
            return DriveRootsWait::Changed;
        }
        if (woken) {
            return DriveRootsWait::Woken;
        }
        if (ready == 0 && (forever || waitMs == 0 || std::chrono::steady_clock::now() >= deadline)) {
            return DriveRootsWait::TimedOut;
        }
    }
}

} // namespace kalmo
