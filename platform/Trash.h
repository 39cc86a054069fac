#pragma once

#include <string>

namespace kalmo {

// Moves the file at path into the desktop's trash, from where the user can put it back, as the file manager
// deletes. 0, or an errno value for the message (SystemErrorText): ENOENT when there is no such file.
// Whenever it fails the file stays where it was; it is never deleted outright, and never copied.
//
// Linux: the freedesktop.org trash. A file on the file system of the user's home goes to $XDG_DATA_HOME/Trash
// (~/.local/share/Trash when that is unset, empty or relative), one on another file system (a USB stick,
// another partition) to that file system's own trash at its mount point: .Trash/<uid> where the
// administrator made .Trash for everyone (a folder with the sticky bit, no link), otherwise .Trash-<uid>.
// Where no trash can be had there (a read-only file system, no permission) the error is that of the step that
// failed (EROFS, EACCES, ...).
//
// Windows: the Recycle Bin. A drive that has none (a removable drive, a network share), where the system
// would delete the file for good, gives ENOTSUP.
int MoveToTrash(const std::string& path);

} // namespace kalmo
