#include "platform/FileReplace.h"

#include "platform/FileIo.h"
#include "platform/FileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kalmo {
namespace {

// Links followed before the chain counts as a loop, as the kernel counts them.
constexpr int MaxLinks = 40;

std::string FolderOf(const std::string& path) {
    const std::size_t start = BaseNameStart(path);
    if (start == 0) {
        return ".";
    }
    return start == 1 ? "/" : path.substr(0, start - 1);
}

// The file a write through path reaches: path itself, or at the end of its chain of symbolic links, whether
// that end exists or not (writing through a link to a missing file creates the file). Renaming over the link
// would replace the link itself. 0, or ELOOP for a chain that does not end.
int FollowLinks(std::string& path) {
    for (int hop = 0; hop < MaxLinks; ++hop) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return 0;
        }
        std::vector<char> target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0) {
            return errno;
        }
        if (static_cast<std::size_t>(length) == target.size()) {
            continue; // the link was changed meanwhile: look again
        }
        const std::string next(target.data(), static_cast<std::size_t>(length));
        path = next.starts_with('/') ? next : JoinPath(FolderOf(path), next);
    }
    return ELOOP;
}

// Creates the temporary file beside target with the permissions mode (the umask applies), never through an
// existing name. Returns the descriptor, or -1 with errno set.
int CreateTemporary(const std::string& target, mode_t mode, std::string& tempPath) {
    const std::string base = target + "." + std::to_string(::getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = base;
        if (attempt > 0) {
            tempPath += '-';
            tempPath += std::to_string(attempt);
        }
        tempPath += ".tmp";
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

} // namespace

int ReadRegularFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    // Non-blocking, so that a pipe in the file's place is refused instead of waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return errno;
    }
    struct stat info {};
    int error = 0;
    if (::fstat(fd, &info) != 0) {
        error = errno;
    } else if (S_ISDIR(info.st_mode)) {
        error = EISDIR;
    } else if (!S_ISREG(info.st_mode)) {
        error = NotARegularFile;
    } else if (!ReadToEnd(fd, bytes)) {
        error = errno;
    }
    ::close(fd);
    if (error != 0) {
        bytes.clear();
    }
    return error;
}

int ReplaceFileContents(const std::string& path, std::string_view bytes, NewFileAccess access) {
    std::string target = path;
    if (const int error = FollowLinks(target); error != 0) {
        return error;
    }
    struct stat old {};
    const bool existed = ::stat(target.c_str(), &old) == 0;
    // A file the user made read-only stays as it is, as writing into it in place would fail.
    if (existed && ::access(target.c_str(), W_OK) != 0) {
        return errno;
    }
    // A file for its owner alone is never readable by others, not even for a moment: the temporary file is
    // made so and then given exactly the permissions it keeps.
    const bool ownerOnly = access == NewFileAccess::OwnerOnly;
    std::string tempPath;
    int fd = CreateTemporary(target, ownerOnly ? 0600 : 0666, tempPath);
    if (fd < 0) {
        return errno;
    }
    const bool permitted =
        existed ? ::fchmod(fd, old.st_mode & 07777) == 0 : !ownerOnly || ::fchmod(fd, 0600) == 0;
    bool ok = permitted && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    int error = ok ? 0 : errno;
    if (::close(std::exchange(fd, -1)) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(tempPath.c_str(), target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(tempPath.c_str());
        return error;
    }
    // The new name must reach the disk too. The file is already in place, so a folder that cannot be flushed
    // (some file systems refuse) costs only durability against a power cut, and is passed over.
    const int folder = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return 0;
}

int CreateFolder(const std::string& path, NewFileAccess access) {
    const mode_t mode = access == NewFileAccess::OwnerOnly ? 0700 : 0777;
    if (::mkdir(path.c_str(), mode) != 0) {
        if (errno != EEXIST) {
            return errno;
        }
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) {
            return errno;
        }
        return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    }
    // The umask may have taken more than others' rights; the owner must be able to write into the folder.
    if (access == NewFileAccess::OwnerOnly && ::chmod(path.c_str(), mode) != 0) {
        return errno;
    }
    return 0;
}

} // namespace kalmo
