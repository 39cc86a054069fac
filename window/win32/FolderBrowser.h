#pragma once

#include <optional>
#include <string>
#include <windows.h>

namespace kalmo::win32 {

// The shell's folder browser, modal to owner, with startFolder selected (a relative folder is taken from the
// current folder; "\" is the root of the current drive) and instruction above its tree. The folder confirmed,
// or nothing when the user cancelled or picked something that is no folder on a disk.
std::optional<std::wstring> BrowseForFolder(HWND owner, const std::wstring& startFolder,
                                            const std::wstring& instruction);

} // namespace kalmo::win32
