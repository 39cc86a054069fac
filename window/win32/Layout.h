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

// Gives every control of the window the font for dpi: at create, and whenever the resolution changes.
void SetControlFonts(HWND form, UINT dpi, HFONT font);
// How much larger than designed (scaled for dpi) the window is now, in pixels; a window no larger keeps the
// designed places.
FormDesign::Size Growth(HWND form, UINT dpi);
// Where a control lies for dpi in a window that has grown by `extra` (FormDesign::Place), in pixels.
FormDesign::Rect PlaceFor(FormDesign::Control control, UINT dpi, FormDesign::Size extra);
// Places every control of the window for dpi and its size, the labels' captions measured in font: at
// create, whenever the resolution changes and whenever the window's size does.
void LayoutControls(HWND form, UINT dpi, HFONT font);
// Makes a label as wide as its caption (3 pixels at 96 dots per inch when it has none), up to the end of its
// room (a right edge in the window), as high as designed; a longer caption ends in "…" (SS_ENDELLIPSIS).
void FitLabel(HWND label, UINT dpi, HFONT font, int roomEnd);
// Whether a label's caption, in font, is longer than the label shows.
bool CaptionCut(HWND label, HFONT font);
// The right edge in the window where the room of a label's caption ends (FormDesign::LabelBound).
int LabelRoomEnd(HWND form, UINT dpi, FormDesign::Control label);

} // namespace kalmo::win32
