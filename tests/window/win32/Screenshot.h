#pragma once

#include <string>
#include <windows.h>

namespace kalmo::test {

// What the screen shows of window, frame included, as a PNG file. False when it could not be taken or saved.
bool SaveWindowPng(HWND window, const std::wstring& path);

} // namespace kalmo::test
