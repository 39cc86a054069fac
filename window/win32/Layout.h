#pragma once

#include <array>
#include <windows.h>

namespace kalmo::win32 {

// The main window as designed at 96 dots per inch; everything is scaled from here to the screen's resolution.
inline constexpr int DesignDpi = 96;
inline constexpr int FormWidth = 576; // outer size
inline constexpr int FormHeight = 620;
inline constexpr int LabelHeight = 13;
inline constexpr int EmptyLabelWidth = 3;
inline constexpr int ItemHeight = 13; // check list box entries
inline constexpr int FontPoints = 8;  // Tahoma

enum class ControlKind { Label, FolderEdit, CheckListBox, Button };

// One control of the main window: where it stands in the client area at 96 dots per inch, and its designed
// caption. A label's width follows its caption; the designed width is the one for the caption shown.
struct ControlPlace {
    int id;
    ControlKind kind;
    int left;
    int top;
    int width;
    int height;
    const wchar_t* caption;
};

// In creation order, which is also the order of the Tab key.
extern const std::array<ControlPlace, 14> FormControls;

inline int Scale(int value, UINT dpi) {
    return ::MulDiv(value, static_cast<int>(dpi), DesignDpi);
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
