#include "platform/FileSystem.h"

#include "platform/FileSearch.h"

namespace kalmo {

bool IsTemporaryName(std::string_view name) {
    constexpr std::string_view Prefix = "~kalmo-";
    constexpr std::string_view Suffix = ".tmp";
    constexpr std::size_t UniquePart = 6;
    if (name.size() != Prefix.size() + UniquePart + Suffix.size() ||
        !SameAsciiLetters(name.substr(0, Prefix.size()), Prefix) || !HasExtension(name, Suffix)) {
        return false;
    }
    for (const char c : name.substr(Prefix.size(), UniquePart)) {
        const bool alphanumeric = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alphanumeric) {
            return false;
        }
    }
    return true;
}

std::size_t BaseNameStart(std::string_view path) {
#ifdef _WIN32
    const std::size_t separator = path.find_last_of("/\\");
    // "C:Tour.txt" is Tour.txt in the current folder of drive C: that colon ends the drive as a separator
    // would. Any other colon belongs to the name ("c:d.txt" from a network share), which is then refused
    // where it is used rather than taken for "d.txt".
    if (separator == std::string_view::npos && path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
        return 2;
    }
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
