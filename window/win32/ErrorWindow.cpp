/*
 * Keeps a single error window that does not block: Report adds each message with its time of day
 * to the log, creates the window on first need (centred on the owner, at the owner's resolution),
 * and puts the whole log into the text field, scrolled to its end. Closing the window by its close
 * box or its button clears the log and only hides it, so the next Report reuses the same window
 * and children. Layout and font follow WM_SIZE and WM_DPICHANGED.
 */
#include "window/win32/ErrorWindow.h"

#include "platform/LocalTime.h"
#include "window/win32/ControlIds.h"
#include "window/win32/Layout.h"
#include "window/win32/ScreenText.h"

#include <commctrl.h>

namespace kalmo::win32 {
namespace {

// Sizes in pixels at 96 dots per inch, scaled by Scale to the window's resolution: at 144 dots per
// inch the width 460 becomes 690.
constexpr int Width = 460; // at 96 dots per inch
constexpr int Height = 200;
constexpr int Margin = 9;
constexpr int IconSide = 32;
constexpr int ButtonWidth = 88;
constexpr int ButtonHeight = 25;

// The error window's class, registered at the first error window.
ATOM ErrorWindowClass(HINSTANCE instance) {
    // The static initialiser runs once per process, so the class is registered with the instance
    // of the first call, and later calls return the same atom.
    static const ATOM registered = [instance] {
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = ErrorWindowClassName;
        windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.hIcon = ::LoadIconW(nullptr, IDI_ERROR);
        return WindowBase::RegisterWindowClass(windowClass);
    }();
    return registered;
}

} // namespace

ErrorWindow::ErrorWindow(HINSTANCE instance, HWND owner) : m_instance(instance), m_owner(owner) {}

bool ErrorWindow::Create() {
    if (Handle() != nullptr) {
        return true;
    }
    // The owner's resolution, because this window does not exist yet; WM_DPICHANGED updates it
    // later.
    m_dpi = WindowDpi(m_owner);
    // Centred on the main window.
    RECT owner = {};
    ::GetWindowRect(m_owner, &owner);
    const int width = Scale(Width, m_dpi);
    const int height = Scale(Height, m_dpi);
    // The owner's midpoint minus half of this window's size: an owner from 100 to 900 across and a
    // width of 460 give left = (100 + 900 - 460) / 2 = 270.
    const int left = (owner.left + owner.right - width) / 2;
    const int top = (owner.top + owner.bottom - height) / 2;
    const RECT outer = {left, top, left + width, top + height};
    if (!CreateWindowObject(
            ErrorWindowClass(m_instance), m_instance, ToScreenText(FormDesign::ErrorWindowCaption).c_str(),
            WS_OVERLAPPEDWINDOW & ~(WS_MINIMIZEBOX | WS_MAXIMIZEBOX), WS_EX_DLGMODALFRAME, outer, m_owner)) {
        return false;
    }
    CreateChildren();
    return true;
}

void ErrorWindow::CreateChildren() {
    const HWND window = Handle();
    m_icon =
        ::CreateWindowExW(0, WC_STATICW, L"", WS_CHILD | WS_VISIBLE | SS_ICON, 0, 0, 0, 0, window,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(IdErrorIcon)), m_instance, nullptr);
    ::SendMessageW(m_icon, STM_SETICON, reinterpret_cast<WPARAM>(::LoadIconW(nullptr, IDI_ERROR)), 0);
    m_text = ::CreateWindowExW(
        WS_EX_CLIENTEDGE, WC_EDITW, L"",
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0, 0,
        0, 0, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IdErrorText)), m_instance, nullptr);
    // The button's identifier is IDCANCEL, so its click arrives as WM_COMMAND with IDCANCEL and
    // dismisses the window in HandleMessage.
    m_close = ::CreateWindowExW(0, WC_BUTTONW, ToScreenText(FormDesign::ErrorCloseCaption).c_str(),
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 0, 0, window,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDCANCEL)), m_instance, nullptr);
    ApplyFont();
    Layout();
}

void ErrorWindow::ApplyFont() {
    OwnedFont font(CreateFormFont(m_dpi));
    // Only the text field and the button draw text; the icon control gets no font.
    for (const HWND child : {m_text, m_close}) {
        ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font.Get()), TRUE);
    }
    // The children use the new font from here on: the old one can go.
    m_font = std::move(font);
}

void ErrorWindow::Layout() {
    const HWND window = Handle();
    // WM_SIZE can arrive while CreateWindowObject is still running, before CreateChildren has made
    // the children; then there is nothing to place.
    if (window == nullptr || m_text == nullptr) {
        return;
    }
    RECT client = {};
    ::GetClientRect(window, &client);
    const int margin = Scale(Margin, m_dpi);
    const int icon = Scale(IconSide, m_dpi);
    const int buttonWidth = Scale(ButtonWidth, m_dpi);
    const int buttonHeight = Scale(ButtonHeight, m_dpi);
    // The text starts to the right of the icon column, at 9 + 32 + 9 = 50 pixels at 96 dots per
    // inch; its height leaves out three margins and the button's height, so the button sits one
    // margin above the bottom edge.
    const int textLeft = margin + icon + margin;
    ::SetWindowPos(m_icon, nullptr, margin, margin, icon, icon, SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowPos(m_text, nullptr, textLeft, margin, client.right - textLeft - margin,
                   client.bottom - 3 * margin - buttonHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowPos(m_close, nullptr, client.right - margin - buttonWidth,
                   client.bottom - margin - buttonHeight, buttonWidth, buttonHeight,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

void ErrorWindow::Report(std::string_view message) {
    // Logged before the window is tried, so the message is in the log even when only the message
    // box can show it.
    m_log.Add(message, TimeOfDay());
    if (!Create()) {
        // No window to be had: the message is shown all the same, and this one blocks.
        ::MessageBoxW(m_owner, ToScreenText(message).c_str(),
                      ToScreenText(FormDesign::ErrorWindowCaption).c_str(), MB_OK | MB_ICONERROR);
        return;
    }
    const std::wstring text = Text();
    ::SetWindowTextW(m_text, text.c_str());
    // The caret goes after the last character and is scrolled into view, so the newest message is
    // visible.
    const auto end = static_cast<WPARAM>(text.size());
    ::SendMessageW(m_text, EM_SETSEL, end, static_cast<LPARAM>(end));
    ::SendMessageW(m_text, EM_SCROLLCARET, 0, 0);
    // A window already on screen keeps the place and state the user gave it.
    if (!::IsWindowVisible(Handle())) {
        ::ShowWindow(Handle(), SW_SHOWNORMAL);
    }
}

std::wstring ErrorWindow::Text() const {
    // Lines are joined with CRLF, which a multi-line edit needs to break them.
    return ToScreenText(m_log.Text("\r\n"));
}

// Errors the user has seen and dismissed are not shown again with the next one.
void ErrorWindow::Dismiss() {
    m_log.Clear();
    ::SetWindowTextW(m_text, L"");
    ::ShowWindow(Handle(), SW_HIDE);
}

LRESULT ErrorWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // Closing hides and clears instead of destroying, so the same window serves the next Report.
    case WM_CLOSE:
        Dismiss();
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK) {
            Dismiss();
            return 0;
        }
        break;
    case WM_SIZE:
        Layout();
        return 0;
    case WM_DPICHANGED: {
        // The new resolution is in the high word of wParam. The window takes the system's
        // suggested rectangle so that it keeps its place on the new screen.
        m_dpi = HIWORD(wParam);
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        ::SetWindowPos(Handle(), nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                       suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        ApplyFont();
        Layout();
        return 0;
    }
    // A read-only edit asks for its colours with WM_CTLCOLORSTATIC, and without this answer it
    // would be painted in the dialog face colour.
    case WM_CTLCOLORSTATIC:
        // The read-only text keeps the colour of a text field.
        if (reinterpret_cast<HWND>(lParam) == m_text) {
            const auto dc = reinterpret_cast<HDC>(wParam);
            ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
            ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
            // GetSysColorBrush returns a shared system brush, which is not to be deleted.
            return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW));
        }
        break;
    default:
        break;
    }
    return WindowBase::HandleMessage(message, wParam, lParam);
}

} // namespace kalmo::win32
