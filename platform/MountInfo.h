#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kalmo {

// One line of the kernel's table of mounts as /proc/self/mountinfo gives it.
struct MountEntry {
    unsigned id = 0;    // the mount's own number: a file system mounted again gets a new one
    unsigned major = 0; // the device of the file system, as stat() reports it for the mount point
    unsigned minor = 0;
    std::string root;       // the folder of the file system mounted there: "/" when it is mounted whole
    std::string mountPoint; // where it is mounted, unescaped: the bytes of the path
    std::string type;       // "vfat", "fuse.fusefat", ...
};

// The entries of a mountinfo text, in its order. A line that does not have the table's form (too few
// fields, no " - " separator, a device that is not "major:minor") is passed over: one odd line must not hide
// the others.
std::vector<MountEntry> ParseMountInfo(std::string_view text);

// A field of the table with the kernel's octal escapes ("\040" for a blank, "\011", "\012", "\134") turned
// back into their bytes; any other backslash stays as it is.
std::string UnescapeMountField(std::string_view field);

// Whether a file system of this type holds removable storage a navigator may have: FAT (also through FUSE),
// exFAT, NTFS, HFS+. Network and pseudo file systems never do, so nothing on them is ever looked at.
bool IsRemovableStorageType(std::string_view type);

} // namespace kalmo
