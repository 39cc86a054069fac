#pragma once

#include <string>
#include <vector>
#include <windows.h>

namespace kalmo::test {

// What the screen shows of window, frame included, as a PNG file. False when it could not be taken or saved.
bool SaveWindowPng(HWND window, const std::wstring& path);
// The pixels of the screen inside rect (screen coordinates), rows top to bottom, 4 bytes (B, G, R, unused)
// each. False when they could not be read.
bool CopyScreen(const RECT& rect, std::vector<BYTE>& pixels);

} // namespace kalmo::test
