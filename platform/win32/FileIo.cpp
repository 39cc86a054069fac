#include "platform/FileIo.h"

#include "platform/SystemError.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <stdlib.h>
#include <windows.h>

namespace kalmo {

namespace {

// The C library's counts are unsigned int: larger transfers go in pieces of this size.
constexpr std::size_t LargestTransfer = std::size_t{1} << 30;

// The C library tells a file that another program holds open without sharing it, or a part of it that
// another program has locked, as EACCES, the same as a file the user may not read: the system's own error,
// which it keeps beside errno, says which it was.
void TellSharingViolation() {
    const auto error = static_cast<DWORD>(_doserrno);
    if (errno == EACCES && (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)) {
        errno = ErrnoFromWin32(error);
    }
}

} // namespace

int OpenForReading(const std::string& path) {
    // Not inherited: the C library's descriptors pass to child processes only when asked to.
    const int fd = ::_open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        TellSharingViolation();
    }
    return fd;
}

// Windows has no leases: a file held by another program fails to open at once.
int OpenRegularFileForReading(const std::string& path) {
    return OpenForReading(path);
}

int OpenAnonymousTemporaryFile() {
    wchar_t folder[MAX_PATH + 1] = {};
    wchar_t path[MAX_PATH + 1] = {};
    if (::GetTempPathW(MAX_PATH + 1, folder) == 0 || ::GetTempFileNameW(folder, L"kal", 0, path) == 0) {
        SetErrnoFromLastError();
        return -1;
    }
    // The name GetTempFileName made is opened again to be deleted when closed: nobody else sees it meanwhile.
    const HANDLE file =
        ::CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        SetErrnoFromLastError();
        ::DeleteFileW(path);
        return -1;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDWR | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(file);
    }
    return fd;
}

bool CloseFile(int fd) {
    return ::_close(fd) == 0;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto count = static_cast<unsigned int>(std::min(bytes.size(), LargestTransfer));
        const int written = ::_write(fd, bytes.data(), count);
        if (written < 0) {
            return false;
        }
        if (written == 0) {
            errno = ENOSPC; // nothing went out and no error was given: the device takes no more
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

ssize_t ReadSome(int fd, char* buffer, std::size_t size) {
    const auto count = static_cast<unsigned int>(std::min(size, LargestTransfer));
    const int read = ::_read(fd, buffer, count);
    if (read < 0) {
        TellSharingViolation();
    }
    return read;
}

std::int64_t RegularFileOffset(int fd) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK) {
        return -1;
    }
    return _lseeki64(fd, 0, SEEK_CUR);
}

bool SeekTo(int fd, std::int64_t offset) {
    return _lseeki64(fd, offset, SEEK_SET) == offset;
}

} // namespace kalmo
