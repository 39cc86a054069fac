#include "platform/SystemError.h"

#include <cerrno>
#include <cstring>
#include <windows.h>

namespace kalmo {

namespace {

// "An operation is not supported on a directory"; the compiler's headers lack its name.
constexpr DWORD ErrorDirectoryNotSupported = 336;

// The Win32 error whose system message says what the errno value means; 0 where there is none.
DWORD Win32FromErrno(int error) {
    switch (error) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case EACCES:
        return ERROR_ACCESS_DENIED;
    case EBUSY:
        return ERROR_SHARING_VIOLATION;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC:
        return ERROR_DISK_FULL;
    case ECANCELED:
        return ERROR_OPERATION_ABORTED;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case ENOTDIR:
        return ERROR_DIRECTORY;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ENOTSUP:
        return ERROR_NOT_SUPPORTED;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    default:
        return 0;
    }
}

} // namespace

std::string Win32ErrorText(unsigned long code) {
    char* text = nullptr;
    const DWORD length = ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                              FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message;
    if (length > 0 && text != nullptr) {
        message.assign(text, length);
    }
    ::LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
        message.pop_back();
    }
    return message;
}

int ErrnoFromWin32(unsigned long error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    // Another program holds the file open, or a part of it locked: not a lack of rights.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EBUSY;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
        return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
        return EEXIST;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ErrorDirectoryNotSupported:
        return EISDIR; // an operation for files asked of a folder
    case ERROR_DIRECTORY:
        return ENOTDIR; // "the directory name is invalid": the name is no folder
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_OPERATION_ABORTED:
        return ECANCELED;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    default:
        return EIO;
    }
}

void SetErrnoFromLastError() {
    errno = ErrnoFromWin32(::GetLastError());
}

std::string SystemErrorText(int error) {
    if (const DWORD code = Win32FromErrno(error); code != 0) {
        std::string message = Win32ErrorText(code);
        if (!message.empty()) {
            return message;
        }
    }
    // The C library's own table: the values without a Win32 counterpart (EIO, EISDIR, ...).
    return std::strerror(error);
}

} // namespace kalmo
