#include "platform/Trash.h"

#include "platform/SystemError.h"
#include "platform/WideText.h"

#include <cerrno>
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

namespace kalmo {
namespace {

// The shell's own results of SHFileOperation, which take the place of Win32 errors of those values.
constexpr int ShellCancelled = 0x75;
constexpr int ShellAccessDenied = 0x78;
constexpr int ShellPathTooDeep = 0x79;
constexpr int ShellInvalidFiles = 0x7C;
constexpr int ShellNameTooLong = 0x81;
constexpr int ShellFromCdrom = 0x86;
constexpr int ShellFromCdrecord = 0x88;
constexpr int ShellUnknown = 0x402;

int ErrnoFromShellResult(int result) {
    switch (result) {
    case ShellCancelled:
        return ECANCELED;
    case ShellAccessDenied:
        return EACCES;
    case ShellInvalidFiles:
        return ENOENT;
    case ShellPathTooDeep:
    case ShellNameTooLong:
        return ENAMETOOLONG;
    case ShellUnknown:
        return EIO;
    default:
        if (result >= ShellFromCdrom && result <= ShellFromCdrecord) {
            return EROFS;
        }
        // Any other value is a Win32 error.
        return ErrnoFromWin32(static_cast<unsigned long>(result));
    }
}

bool FullPath(const std::wstring& path, std::wstring& full) {
    const DWORD units = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (units == 0) {
        return false;
    }
    full.assign(units, L'\0');
    const DWORD written = ::GetFullPathNameW(path.c_str(), units, full.data(), nullptr);
    if (written == 0 || written >= units) {
        return false;
    }
    full.resize(written);
    return true;
}

// Whether the drive that holds the path keeps deleted files in a Recycle Bin. Only local fixed drives do: on
// a removable drive or a network share the shell deletes for good, without asking once told not to ask.
bool HasRecycleBin(const std::wstring& full) {
    wchar_t volume[MAX_PATH + 1] = {};
    if (!::GetVolumePathNameW(full.c_str(), volume, MAX_PATH)) {
        return false;
    }
    return ::GetDriveTypeW(volume) == DRIVE_FIXED;
}

} // namespace

int MoveToTrash(const std::string& path) {
    std::wstring wide;
    if (!NarrowToWide(path, wide)) {
        return ENOENT; // bytes that are no name in the code page name no file
    }
    // The shell takes wildcards in the names it is given: "*" would put every file of the folder into the
    // Recycle Bin. No file has one in its name.
    if (wide.find_first_of(L"*?") != std::wstring::npos) {
        return ENOENT;
    }
    std::wstring full;
    if (!FullPath(wide, full)) {
        SetErrnoFromLastError();
        return errno;
    }
    if (::GetFileAttributesW(full.c_str()) == INVALID_FILE_ATTRIBUTES) {
        SetErrnoFromLastError();
        return errno;
    }
    if (!HasRecycleBin(full)) {
        return ENOTSUP;
    }
    full.push_back(L'\0'); // a list of names, ended by an empty one
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = full.c_str();
    // Without questions or progress window; only this file, never the folder the shell ties to a saved web
    // page of the same name.
    operation.fFlags =
        FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI | FOF_NO_CONNECTED_ELEMENTS;
    const int result = ::SHFileOperationW(&operation);
    if (result != 0) {
        return ErrnoFromShellResult(result);
    }
    if (operation.fAnyOperationsAborted) {
        return ECANCELED;
    }
    return 0;
}

} // namespace kalmo
