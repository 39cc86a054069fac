#include "platform/FileKind.h"

#include <sys/stat.h>

namespace kalmo {

FileKind KindOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return FileKind::Missing;
    }
    if (S_ISDIR(info.st_mode)) {
        return FileKind::Folder;
    }
    return S_ISREG(info.st_mode) ? FileKind::RegularFile : FileKind::Other;
}

} // namespace kalmo
