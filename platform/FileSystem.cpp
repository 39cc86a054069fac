#include "platform/FileSystem.h"

namespace kalmo {

std::size_t BaseNameStart(std::string_view path) {
#ifdef _WIN32
    // "C:Tour.txt" is Tour.txt in the current folder of drive C: the colon ends the drive as a separator would.
    const std::size_t separator = path.find_last_of("/\\:");
#else
    const std::size_t separator = path.rfind('/');
#endif
    return separator == std::string_view::npos ? 0 : separator + 1;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty() && BaseNameStart(path) != path.size()) {
        path.push_back(PathSeparator);
    }
    path.append(name);
    return path;
}

} // namespace kalmo
