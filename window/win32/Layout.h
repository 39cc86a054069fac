#pragma once

#include "window/FormDesign.h"

#include <windows.h>

namespace kalmo::win32 {

// The window's controls are the design's (FormDesign), each found by its identifier (ControlIds.h).
int ControlId(FormDesign::Control control);

// Everything is designed at 96 dots per inch and scaled from there to the screen's resolution.
inline int Scale(int value, UINT dpi) {
    return ::MulDiv(value, static_cast<int>(dpi), FormDesign::Dpi);
}

// Tahoma 8 points at dpi.
HFONT CreateFormFont(UINT dpi);

// The resolution of the screen the window is on (of the system, where the system cannot tell per window).
UINT WindowDpi(HWND window);
// The system's resolution, as a program that is not told otherwise sees the primary screen.
UINT SystemDpi();

// Places every control of the window for dpi, with font: at create, and whenever the resolution changes.
void LayoutControls(HWND form, UINT dpi, HFONT font);
// Makes a label as wide as its caption (3 pixels at 96 dots per inch when it has none), as high as designed.
void FitLabel(HWND label, UINT dpi, HFONT font);

} // namespace kalmo::win32
