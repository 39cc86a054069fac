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

// Replaces the file at path by bytes so that it is at every moment either the old file or the new one, whole:
// the bytes go to a new file beside it, reach the disk, and are renamed over it. A path that is a symbolic
// link is written where the link points, the target created if it does not exist; the file keeps its
// permissions; a file the user made read-only is left as it is. 0, or the errno value of the step that
// failed, with the previous file unchanged and nothing left beside it.
int ReplaceFileContents(const std::string& path, std::string_view bytes);

} // namespace kalmo
