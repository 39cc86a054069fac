/*
 * Shows the shell's folder picker with the start folder selected. It then turns the chosen item
 * list into a file system path and frees the list. A cancel, or an item that has no path, gives
 * nothing.
 */
#include "window/win32/FolderBrowser.h"

#include <shlobj.h>
#include <vector>

namespace kalmo::win32 {
namespace {

// The browser calls this; on BFFM_INITIALIZED it selects the start folder, whose wide string
// pointer comes as BROWSEINFOW's lParam.
int CALLBACK BrowseCallback(HWND dialog, UINT message, LPARAM, LPARAM startFolder) {
    if (message == BFFM_INITIALIZED && startFolder != 0) {
        ::SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, startFolder);
    }
    return 0;
}

std::wstring FullPath(const std::wstring& path) {
    // The first call gives the size including the terminator, and the second gives the characters
    // written without it, so success is 0 < written < length; any failure keeps the path as given.
    const DWORD length = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0) {
        return path;
    }
    std::vector<wchar_t> full(length, L'\0');
    const DWORD written = ::GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
    return written > 0 && written < length ? std::wstring(full.data(), written) : path;
}

} // namespace

std::optional<std::wstring> BrowseForFolder(HWND owner, const std::wstring& startFolder,
                                            const std::wstring& instruction) {
    const std::wstring start = FullPath(startFolder);
    wchar_t displayName[MAX_PATH] = {};
    BROWSEINFOW info = {};
    info.hwndOwner = owner;
    info.pszDisplayName = displayName;
    info.lpszTitle = instruction.c_str();
    // Only folders on a disk can be watched; the browser itself refuses the others.
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    info.lpfn = BrowseCallback;
    // start outlives the dialog, since SHBrowseForFolderW returns only after it closes.
    info.lParam = reinterpret_cast<LPARAM>(start.c_str());
    PIDLIST_ABSOLUTE chosen = ::SHBrowseForFolderW(&info);
    if (chosen == nullptr) {
        return std::nullopt;
    }
    // Paths longer than MAX_PATH need the newer call, where the system has it.
    std::wstring folder;
    // 32768 wide characters is the longest extended-length path; if SHGetPathFromIDListEx fails,
    // SHGetPathFromIDListW is tried and writes at most MAX_PATH.
    std::vector<wchar_t> path(32768, L'\0');
    if (::SHGetPathFromIDListEx(chosen, path.data(), static_cast<DWORD>(path.size()), GPFIDL_DEFAULT) ||
        ::SHGetPathFromIDListW(chosen, path.data())) {
        folder.assign(path.data());
    }
    ::CoTaskMemFree(chosen);
    if (folder.empty()) {
        return std::nullopt;
    }
    return folder;
}

} // namespace kalmo::win32
