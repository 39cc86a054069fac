#include "platform/DriveRoots.h"

#include "platform/Deadline.h"
#include "platform/FileIo.h"
#include "platform/MountInfo.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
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

} // namespace

DriveRoots::DriveRoots() : m_table(::open(MountTable, O_RDONLY | O_CLOEXEC)) {}

DriveRoots::~DriveRoots() {
    if (m_table >= 0) {
        ::close(m_table);
    }
}

bool DriveRoots::ReportsChanges() const {
    return m_table >= 0;
}

std::vector<std::string> DriveRoots::List() {
    std::vector<std::string> roots;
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
        }
    }
    return roots;
}

DriveRootsWait DriveRoots::Wait(const Event& stop, Event& wake, std::chrono::milliseconds timeout) {
    // The table reports a change as POLLPRI (with POLLERR), once: the poll that sees it takes it.
    pollfd fds[3] = {{stop.Handle(), POLLIN, 0}, {m_table, POLLPRI, 0}, {wake.Handle(), POLLIN, 0}};
    const bool forever = timeout.count() < 0;
    const auto deadline = DeadlineAfter(timeout);
    for (;;) {
        const int waitMs = forever ? -1 : static_cast<int>(MillisecondsLeft(deadline, 1 << 30));
        const int ready = ::poll(fds, 3, waitMs);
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
        const bool changed = (fds[1].revents & (POLLPRI | POLLERR)) != 0;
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
