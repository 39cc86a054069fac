#include "platform/DriveRoots.h"

#include "platform/Deadline.h"

#include <windows.h>

namespace kalmo {
namespace {

// The letter of the drive Windows runs from, in upper case; 0 when it cannot be told.
char SystemDriveLetter() {
    wchar_t folder[MAX_PATH];
    const UINT length = ::GetSystemWindowsDirectoryW(folder, MAX_PATH);
    if (length < 2 || length >= MAX_PATH || folder[1] != L':') {
        return 0;
    }
    const wchar_t letter = folder[0];
    return letter >= L'a' && letter <= L'z' ? static_cast<char>(letter - L'a' + 'A')
                                            : static_cast<char>(letter);
}

} // namespace

DriveRoots::DriveRoots() = default;
DriveRoots::~DriveRoots() = default;

bool DriveRoots::ReportsChanges() const {
    return false;
}

// A change notification keeps a handle open on the folder, and with it the drive: it could not be ejected.
bool DriveRoots::WatchForFolders(const std::string&) {
    return false;
}

void DriveRoots::EndOtherWatches() {}

std::vector<std::string> DriveRoots::List() {
    std::vector<std::string> roots;
    const char system = SystemDriveLetter();
    // Each letter is asked itself rather than taken from GetLogicalDrives: that list can miss a drive every
    // call reaches (Wine's lists no letter mapped in its prefix after it started), and asking a letter that
    // has no drive costs a few microseconds. A: and B: are floppy drives: asking one without a disk can take
    // seconds.
    for (char letter = 'C'; letter <= 'Z'; ++letter) {
        if (letter == system) {
            continue;
        }
        const wchar_t root[] = {static_cast<wchar_t>(letter), L':', L'\\', L'\0'};
        const UINT type = ::GetDriveTypeW(root);
        if (type == DRIVE_REMOVABLE || type == DRIVE_FIXED) {
            roots.push_back(std::string{letter, ':', '\\'});
        }
    }
    return roots;
}

DriveRootsWait DriveRoots::Wait(const Event& stop, Event& wake, std::chrono::milliseconds timeout) {
    const HANDLE handles[2] = {stop.Handle(), wake.Handle()};
    const bool forever = timeout.count() < 0;
    const auto deadline = DeadlineAfter(timeout);
    for (;;) {
        const DWORD waitMs =
            forever ? INFINITE : static_cast<DWORD>(MillisecondsLeft(deadline, INFINITE - 1));
        const DWORD result = ::WaitForMultipleObjects(2, handles, FALSE, waitMs);
        if (result == WAIT_OBJECT_0) {
            return DriveRootsWait::Stopped;
        }
        if (result == WAIT_OBJECT_0 + 1) {
            wake.Reset();
            return DriveRootsWait::Woken;
        }
        if (result == WAIT_TIMEOUT) {
            if (waitMs == 0 || std::chrono::steady_clock::now() >= deadline) {
                return DriveRootsWait::TimedOut;
            }
            continue;
        }
        // A wait that fails cannot be waited on; a second's rest keeps the caller from asking at once again.
        ::Sleep(1000);
        return DriveRootsWait::Changed;
    }
}

// A drive letter tells nothing of a card taken out and put in again between two looks.
std::uint64_t DriveRoots::MountAt(const std::string&) const {
    return 0;
}

} // namespace kalmo
