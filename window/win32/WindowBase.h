#pragma once

#include <windows.h>

namespace kalmo::win32 {

// A top-level window that is an object: one window procedure binds the object to its window when the window
// is being created (WM_NCCREATE) and hands every message to HandleMessage. The binding ends with the window's
// last message (WM_NCDESTROY), so no message reaches an object that is gone, and an object that is destroyed
// first destroys its window.
class WindowBase {
public:
    WindowBase() = default;
    virtual ~WindowBase();
    WindowBase(const WindowBase&) = delete;
    WindowBase& operator=(const WindowBase&) = delete;

    HWND Handle() const { return m_window; }

    // Registers a class of window objects, with this base's window procedure; 0 when the system refuses. Each
    // kind of window registers its class once per process, at its first window.
    static ATOM RegisterWindowClass(WNDCLASSEXW windowClass);

protected:
    // Creates the window, of a class registered by RegisterWindowClass. False when the system makes none.
    bool CreateWindowObject(ATOM windowClass, HINSTANCE instance, const wchar_t* caption, DWORD style,
                            DWORD exStyle, const RECT& outer, HWND owner);
    // Every message of the window; the default hands it to DefWindowProcW.
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // The window is gone (WM_NCDESTROY): Handle() is empty from here on.
    virtual void WindowGone() {}

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_window = nullptr;
};

} // namespace kalmo::win32
