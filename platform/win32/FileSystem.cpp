#include "platform/FileSystem.h"

#include "platform/SystemError.h"
#include "platform/TemporaryFiles.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace kalmo {

std::string AbsolutePath(const std::string& path) {
    if (path.empty()) {
        return path;
    }
    // The narrow call reads the path as every narrow call of the program does, in the ANSI code page.
    const DWORD size = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) {
        return path;
    }
    std::string full(size, '\0');
    const DWORD length = GetFullPathNameA(path.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) {
        return path;
    }
    full.resize(length);
    return full;
}

int CreateTemporaryBeside(const std::string& finalPath, std::string& tempPath) {
    // A name that is taken (by a file left by a killed run, or by another writer) is passed over: CREATE_NEW
    // never opens an existing file.
    static volatile LONG counter = 0;
    const std::string folder = finalPath.substr(0, BaseNameStart(finalPath));
    std::lock_guard lock(temporary::Lock());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto serial = static_cast<unsigned long long>(InterlockedIncrement(&counter));
        const unsigned long long mixed = (GetCurrentProcessId() * 2654435761ull) ^ (GetTickCount64() << 8) ^
                                         (serial * 0x9E3779B97F4A7C15ull);
        char name[24];
        std::snprintf(name, sizeof name, "~kalmo-%06llx.tmp",
                      (mixed ^ (mixed >> 24) ^ (mixed >> 48)) & 0xFFFFFF);
        tempPath = folder + name;
        // Shared for deletion, so that the clean-up at Ctrl+C can remove it while it is still open.
        HANDLE file = CreateFileA(tempPath.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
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
        temporary::Add(tempPath);
        return fd;
    }
    tempPath.clear();
    errno = EEXIST;
    return -1;
}

namespace {

BOOL WINAPI RemoveTemporaryFiles(DWORD) {
    temporary::Lock().lock(); // kept: nothing is made or renamed any more
    for (const std::string& path : temporary::All()) {
        // A file still open goes when the process has closed it, which is at its end.
        DeleteFileA(path.c_str());
    }
    return FALSE; // the system's own handler ends the process
}

} // namespace

void RemoveTemporaryFilesOnTermination() {
    SetConsoleCtrlHandler(RemoveTemporaryFiles, TRUE);
}

bool FlushToDisk(int fd) {
    return _commit(fd) == 0;
}

bool RenameOver(const std::string& from, const std::string& to) {
    std::lock_guard lock(temporary::Lock());
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        temporary::Forget(from);
        return true;
    }
    SetErrnoFromLastError();
    return false;
}

bool RemoveFile(const std::string& path) {
    std::lock_guard lock(temporary::Lock());
    const bool removed = DeleteFileA(path.c_str()) != 0;
    const DWORD error = removed ? ERROR_SUCCESS : GetLastError();
    if (removed || error == ERROR_FILE_NOT_FOUND) {
        temporary::Forget(path);
    }
    if (removed) {
        return true;
    }
    SetLastError(error);
    SetErrnoFromLastError();
    return false;
}

void UseBinaryMode(int fd) {
    _setmode(fd, _O_BINARY);
}

} // namespace kalmo
