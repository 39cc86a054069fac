#pragma once

#include "window/ErrorLog.h"
#include "window/win32/OwnedHandles.h"
#include "window/win32/WindowBase.h"

#include <string>
#include <string_view>

namespace kalmo::win32 {

// The window in which errors that escape a handler are shown, "Kalmo - Fehler". It does not block: the
// program and its timer go on behind it. There is only ever one: a further error is added to its lines
// (ErrorLog). Closing it hides it and forgets the errors shown.
class ErrorWindow final : public WindowBase {
public:
    // owner: the main window, which it stays in front of.
    ErrorWindow(HINSTANCE instance, HWND owner);

    // message: the program's narrow bytes.
    void Report(std::string_view message);
    // The lines shown, oldest first.
    std::wstring Text() const;

private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool Create();
    void CreateChildren();
    void ApplyFont();
    void Layout();
    void Dismiss();

    HINSTANCE m_instance;
    HWND m_owner;
    ErrorLog m_log;
    OwnedFont m_font;
    UINT m_dpi = 96;
    HWND m_text = nullptr;
    HWND m_icon = nullptr;
    HWND m_close = nullptr;
};

} // namespace kalmo::win32
