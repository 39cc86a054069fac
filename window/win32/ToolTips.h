#pragma once

#include <string>
#include <windows.h>

namespace kalmo::win32 {

// The tooltips of a window's controls, in one tooltip window that the window owns and destroys with itself.
// A control's tooltip shows while the mouse rests on it; an empty text shows none. A text may hold line
// breaks.
class ToolTips {
public:
    ToolTips() = default;
    ToolTips(const ToolTips&) = delete;
    ToolTips& operator=(const ToolTips&) = delete;

    // False when the system makes no tooltip window: the controls then go without tooltips.
    bool Create(HWND owner, HINSTANCE instance);
    // A control of the owner, with its text.
    void Add(HWND control, const std::wstring& text);
    void SetText(HWND control, const std::wstring& text);
    HWND Handle() const { return m_tooltip; }

private:
    HWND m_owner = nullptr;
    HWND m_tooltip = nullptr;
};

} // namespace kalmo::win32
