#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace kalmo::test {

// Why FAT drives cannot be mounted in this test program, or empty when they can: it takes root, /dev/fuse,
// mkfs.vfat and fusefat, and a mount namespace of the program's own (made in main by PrivateMounts()).
std::string FatDrivesUnavailable();

// Puts this process into a mount namespace of its own, whose mounts nobody else sees and which sees nobody
// else's later mounts: the drives a test plugs in meet no other test's monitor, and every mount goes with the
// namespace at the latest. Call first thing in main, while the process has one thread. False when it cannot
// (not root).
bool PrivateMounts();

// A FAT drive as a navigator's card is: an image made by mkfs.vfat, mounted through FUSE by fusefat (the
// kernel here has no vfat), at mountPoint, a folder that the fixture makes and removes.
//
// What was found about fusefat: it writes only with "-o rw+" (without it the mount fails); it shows as
// "fuse.fusefat" in the mount table; names are matched in any case, renaming over a file works, a full image
// fills up with a short write and then refuses writes with EPERM (not ENOSPC, as the kernel's FAT does); it
// lists the volume label as a file at the root, so a label equal to a folder's name
// ("GARMIN") hides that folder: the labels here are never folder names. Killing its process is a drive pulled
// out: every call on the mount fails with ENOTCONN until the mount point is unmounted.
class FatDrive {
public:
    // An image of that many kilobytes beside mountPoint ("<mountPoint>.img"), not mounted yet.
    explicit FatDrive(std::filesystem::path mountPoint, unsigned kilobytes = 4096);
    // Unmounts (lazily, so that even a busy or pulled mount goes) and removes the image and the mount point.
    ~FatDrive();
    FatDrive(const FatDrive&) = delete;
    FatDrive& operator=(const FatDrive&) = delete;

    // Puts folders and files (each file holds its own name and a line end; each of texts the text given) on
    // the image, as on another computer: mounted in a mount namespace of its own, which this process does not
    // see. Before Mount().
    void Prepare(const std::vector<std::string>& folders, const std::vector<std::string>& files = {},
                 const std::vector<std::pair<std::string, std::string>>& texts = {});
    // Plugs the drive in: mounted, and serving, when it returns.
    void Mount();
    // Pulls the drive out without unmounting: the FUSE process is killed.
    void Pull();
    // The drive stops answering, as a network or FUSE drive whose server hangs: the FUSE process is stopped
    // (SIGSTOP), and every call on the mount waits. Answer() lets it go on (SIGCONT).
    void Hang();
    void Answer();
    // Ejects the drive as the desktop does: umount without -l. 0, or the error (EBUSY while something is open
    // on it).
    int Eject();
    // Unmounts at once, even a pulled or busy drive (fusermount -u -z).
    void UnmountLazily();

    // Whether this process holds an inotify watch on the drive's folder at relative (its root when empty).
    bool Watched(const std::string& relative = "") const;

    const std::filesystem::path& MountPoint() const { return m_mountPoint; }
    std::string Path(const std::string& relative = "") const;

private:
    void EndProcess();

    std::filesystem::path m_mountPoint;
    std::filesystem::path m_image;
    pid_t m_fusefat = -1;
    bool m_mounted = false;
    bool m_hung = false;
};

} // namespace kalmo::test
