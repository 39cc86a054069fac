#pragma once

#include "window/win32/OwnedHandles.h"
#include "window/win32/WindowBase.h"

#include <deque>
#include <string>

namespace kalmo::win32 {

// The window in which errors that escape a handler are shown, "Kalmo - Fehler". It does not block: the
// program and its timer go on behind it. There is only ever one: a further error is added to it, and an error
// that repeats the last one counts up on its line ("(3×)") instead of adding another. Closing it hides it and
// forgets the errors shown.
class ErrorWindow final : public WindowBase {
public:
    // owner: the main window, which it stays in front of.
    ErrorWindow(HINSTANCE instance, HWND owner);

    void Report(const std::wstring& message);
    // The lines shown, oldest first.
    std::wstring Text() const;

private:
    struct Entry {
        std::wstring message;
        int count;
    };

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool Create();
    void CreateChildren();
    void ApplyFont();
    void Layout();
    void Dismiss();

    HINSTANCE m_instance;
    HWND m_owner;
    std::deque<Entry> m_entries;
    OwnedFont m_font;
    UINT m_dpi = 96;
    HWND m_text = nullptr;
    HWND m_icon = nullptr;
    HWND m_close = nullptr;
};

} // namespace kalmo::win32
