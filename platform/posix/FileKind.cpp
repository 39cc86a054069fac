/*
 * Reads a file's status through stat (following links) or fstat and turns it into a kind, a
 * device-and-inode identity, or a size and modification stamp; a failed stat gives nullopt, or
 * Missing for KindOf.
 */
#include "platform/FileKind.h"

#include <sys/stat.h>

namespace kalmo {

namespace {

FileKind KindOf(const struct stat& info) {
    if (S_ISDIR(info.st_mode)) {
        return FileKind::Folder;
    }
    return S_ISREG(info.st_mode) ? FileKind::RegularFile : FileKind::Other;
}

// Device and inode together name one file; either alone can repeat.
FileIdentity IdentityOf(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino), KindOf(info)};
}

} // namespace

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return IdentityOf(info);
}

std::optional<FileIdentity> IdentityOf(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return std::nullopt;
    }
    return IdentityOf(info);
}

std::optional<FileStamp> StampOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    // Modification time in nanoseconds since the epoch: 5 s and 250 ns give 5000000250.
    return FileStamp{static_cast<std::uint64_t>(info.st_size),
                     static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

FileKind KindOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return FileKind::Missing;
    }
    return KindOf(info);
}

} // namespace kalmo
