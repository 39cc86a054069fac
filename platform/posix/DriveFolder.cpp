#include "platform/DriveFolder.h"

#include "platform/FileSearch.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace kalmo {
namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

// The kind of an entry, from the listing where the file system tells it, else from the entry itself. Links
// are not followed: a link on the drive could lead anywhere.
mode_t KindOf(DIR* dir, const dirent& entry) {
    switch (entry.d_type) {
    case DT_DIR:
        return S_IFDIR;
    case DT_REG:
        return S_IFREG;
    case DT_UNKNOWN: {
        struct stat info {};
        if (::fstatat(::dirfd(dir), entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            return 0;
        }
        return info.st_mode & S_IFMT;
    }
    default:
        return 0;
    }
}

// Calls take(entry) for each entry of folder. 0, or the error that ended the listing.
template <typename Take> int ForEachEntry(const std::string& folder, Take&& take) {
    if (folder.empty()) {
        return ENOENT;
    }
    const Dir dir(::opendir(folder.c_str()));
    if (!dir) {
        return errno;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (entry == nullptr) {
            return errno;
        }
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            take(dir.get(), *entry);
        }
    }
}

} // namespace

int FindFolderIgnoringCase(const std::string& folder, std::string_view name, std::string& spelt) {
    spelt.clear();
    bool found = false;
    const int error = ForEachEntry(folder, [&](DIR* dir, const dirent& entry) {
        // Where a file system tells letter cases apart and holds more than one spelling, the first in byte
        // order is taken, so that the choice does not depend on the listing's order.
        if (SameAsciiLetters(entry.d_name, name) && (!found || std::string_view(entry.d_name) < spelt) &&
            KindOf(dir, entry) == S_IFDIR) {
            spelt = entry.d_name;
            found = true;
        }
    });
    if (error != 0) {
        spelt.clear();
        return error;
    }
    return found ? 0 : ENOENT;
}

int ListFilesWithExtension(const std::string& folder, std::string_view extension,
                           std::vector<std::string>& names) {
    names.clear();
    return ForEachEntry(folder, [&](DIR* dir, const dirent& entry) {
        const std::string_view name = entry.d_name;
        if (!name.starts_with('.') && HasExtension(name, extension) && KindOf(dir, entry) == S_IFREG) {
            names.emplace_back(name);
        }
    });
}

int RemoveRegularFile(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return errno;
    }
    if (S_ISDIR(info.st_mode)) {
        return EISDIR;
    }
    if (!S_ISREG(info.st_mode)) {
        return EPERM;
    }
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

void FlushFolder(const std::string& folder) {
    // Some file systems refuse to flush a folder; the rename is then as durable as they make it.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace kalmo
