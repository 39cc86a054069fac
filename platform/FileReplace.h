#pragma once

#include <string>
#include <string_view>

namespace kalmo {

// What ReadRegularFile gives for a path that names something other than a file (a pipe, a device): reading
// it could block or never end.
inline constexpr int NotARegularFile = -1;

// Reads the whole regular file at path into bytes. 0 when it was read; otherwise an errno value (ENOENT when
// there is no such file, EISDIR for a folder) or NotARegularFile, with bytes empty.
int ReadRegularFile(const std::string& path, std::string& bytes);

// Who may read a file or folder that is made anew. Shared: whoever the umask lets (a settings file beside the
// program, as any program's file). OwnerOnly: its owner alone, whatever the umask (a settings file in the
// user's home: 0600 for a file, 0700 for a folder). On Windows a new file takes its folder's permissions
// either way.
enum class NewFileAccess { Shared, OwnerOnly };

// Replaces the file at path by bytes so that it is at every moment either the old file or the new one, whole:
// the bytes go to a new file beside it, reach the disk, and are renamed over it. A path that is a symbolic
// link is written where the link points, the target created if it does not exist; the file keeps its
// permissions, and a file that did not exist gets those of access; a file the user made read-only is left as
// it is. 0, or the errno value of the step that failed, with the previous file unchanged and nothing left
// beside it.
int ReplaceFileContents(const std::string& path, std::string_view bytes,
                        NewFileAccess access = NewFileAccess::Shared);

// Makes the folder at path, with the permissions of access, unless a folder of that name exists (whose
// permissions are left as they are). Its parent must exist. 0, or the errno value (ENOTDIR when something
// other than a folder has the name).
int CreateFolder(const std::string& path, NewFileAccess access);

} // namespace kalmo
