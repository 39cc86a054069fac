/*
 * Binds a C++ object to its Win32 window: the object's pointer, passed as the creation parameter,
 * is stored in the window's GWLP_USERDATA at WM_NCCREATE, and the one window procedure sends each
 * later message to the virtual HandleMessage. The binding is cleared at WM_NCDESTROY or by the
 * destructor.
 */
#include "window/win32/WindowBase.h"

namespace kalmo::win32 {

WindowBase::~WindowBase() {
    // Unbind first: the messages of the destruction go to the default procedure, not to a half-destroyed
    // object.
    if (m_window != nullptr) {
        const HWND window = m_window;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        // With the user data zeroed, this window's WM_NCDESTROY finds no object, so WindowGone is
        // not called for a window destroyed here.
        m_window = nullptr;
        ::DestroyWindow(window);
    }
}

ATOM WindowBase::RegisterWindowClass(WNDCLASSEXW windowClass) {
    // The caller's procedure is replaced, so each registered class goes through Procedure.
    windowClass.lpfnWndProc = Procedure;
    return ::RegisterClassExW(&windowClass);
}

bool WindowBase::CreateWindowObject(ATOM windowClass, HINSTANCE instance, const wchar_t* caption, DWORD style,
                                    DWORD exStyle, const RECT& outer, HWND owner) {
    if (windowClass == 0) {
        return false;
    }
    ::CreateWindowExW(exStyle, MAKEINTATOM(windowClass), caption, style, outer.left, outer.top,
                      outer.right - outer.left, outer.bottom - outer.top, owner, nullptr, instance, this);
    // Procedure sets m_window during creation, and its WM_NCDESTROY branch clears it if the window
    // goes before CreateWindowExW returns.
    return m_window != nullptr;
}

LRESULT WindowBase::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProcW(m_window, message, wParam, lParam);
}

LRESULT CALLBACK WindowBase::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<WindowBase*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->m_window = window;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    // Messages that come before WM_NCCREATE, such as WM_GETMINMAXINFO, find no object here and go
    // to the default procedure.
    auto* self = reinterpret_cast<WindowBase*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) {
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->m_window = nullptr;
        self->WindowGone();
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    return self->HandleMessage(message, wParam, lParam);
}

} // namespace kalmo::win32
