#include "platform/FileSystem.h"

#include "platform/SystemError.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <io.h>

namespace kalmo {

int CreateTemporaryBeside(const std::string& finalPath, std::string& tempPath) {
    // A name that is taken (by a file left by a killed run, or by another writer) is passed over: CREATE_NEW
    // never opens an existing file.
    static volatile LONG counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const unsigned long serial = static_cast<unsigned long>(InterlockedIncrement(&counter));
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".%lu-%lu.tmp", static_cast<unsigned long>(GetCurrentProcessId()),
                      serial);
        tempPath = finalPath + suffix;
        HANDLE file = CreateFileA(tempPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS) {
                continue;
            }
            SetErrnoFromLastError();
            tempPath.clear();
            return -1;
        }
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY | _O_WRONLY);
        if (fd < 0) {
            CloseHandle(file);
            DeleteFileA(tempPath.c_str());
            tempPath.clear();
            errno = EMFILE;
            return -1;
        }
        return fd;
    }
    tempPath.clear();
    errno = EEXIST;
    return -1;
}

bool FlushToDisk(int fd) {
    return _commit(fd) == 0;
}

bool RenameOver(const std::string& from, const std::string& to) {
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    SetErrnoFromLastError();
    return false;
}

bool RemoveFile(const std::string& path) {
    if (DeleteFileA(path.c_str())) {
        return true;
    }
    SetErrnoFromLastError();
    return false;
}

void UseBinaryMode(int fd) {
    _setmode(fd, _O_BINARY);
}

} // namespace kalmo
