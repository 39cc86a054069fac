/*
 * Tells what a path names (missing, folder, regular file or other) and reads a file's identity,
 * from its volume serial and 64-bit file index, and its stamp, from its size and last-write time.
 * A reparse point is judged by its target, which is reached by opening a handle. Each handle is
 * opened with no access rights and full sharing, so only metadata is read and other programs'
 * opens are not blocked; FILE_FLAG_BACKUP_SEMANTICS is what lets a folder be opened at all.
 */
#include "platform/FileKind.h"

#include <io.h>
#include <windows.h>

namespace kalmo {

FileKind KindOf(const std::string& path) {
    // The attributes of a link are the link's own: the target's come through a handle.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (path.empty() || !::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
        return FileKind::Missing;
    }
    DWORD attributes = data.dwFileAttributes;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        const HANDLE handle =
            ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        // A link whose target is gone cannot be opened and counts as missing.
        if (handle == INVALID_HANDLE_VALUE) {
            return FileKind::Missing;
        }
        BY_HANDLE_FILE_INFORMATION info{};
        const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
        ::CloseHandle(handle);
        if (!known) {
            return FileKind::Missing;
        }
        attributes = info.dwFileAttributes;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return FileKind::Folder;
    }
    return (attributes & FILE_ATTRIBUTE_DEVICE) != 0 ? FileKind::Other : FileKind::RegularFile;
}

} // namespace kalmo

namespace kalmo {
namespace {

std::optional<FileIdentity> IdentityOf(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle == INVALID_HANDLE_VALUE || !::GetFileInformationByHandle(handle, &info)) {
        return std::nullopt;
    }
    FileIdentity identity;
    identity.volume = info.dwVolumeSerialNumber;
    // The index halves form one number: high 1 and low 5 give 0x100000005.
    identity.file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        identity.kind = FileKind::Folder;
    } else if (::GetFileType(handle) == FILE_TYPE_DISK) {
        identity.kind = FileKind::RegularFile;
    }
    return identity;
}

} // namespace

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    const HANDLE handle =
        ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    const std::optional<FileIdentity> identity = IdentityOf(handle);
    ::CloseHandle(handle);
    return identity;
}

std::optional<FileStamp> StampOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (path.empty() || !::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
        return std::nullopt;
    }
    // The write time is the raw FILETIME count of 100-nanosecond intervals, combined from its two
    // halves like the size.
    return FileStamp{
        (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
        static_cast<std::int64_t>((static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                                  data.ftLastWriteTime.dwLowDateTime)};
}

std::optional<FileIdentity> IdentityOf(int fd) {
    // A descriptor without a handle gives INVALID_HANDLE_VALUE, which the handle overload turns
    // into no identity.
    return IdentityOf(reinterpret_cast<HANDLE>(::_get_osfhandle(fd)));
}

} // namespace kalmo
