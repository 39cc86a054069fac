/*
 * Gives the owner's controls their tooltips through one tooltip window. Create makes that window
 * and must come first, since Add and SetText do nothing while it is missing. Each control is one
 * tool, keyed by its own handle and built by ToolOf.
 */
#include "window/win32/ToolTips.h"

#include <commctrl.h>

namespace kalmo::win32 {
namespace {

// TTF_IDISHWND makes uId the control's handle rather than a number, and TTF_SUBCLASS lets the
// tooltip watch the control's mouse messages itself, so none has to be relayed to it.
TTTOOLINFOW ToolOf(HWND owner, HWND control, const std::wstring& text) {
    TTTOOLINFOW tool = {};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = owner;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    // The tooltip keeps a copy of the text.
    tool.lpszText = const_cast<wchar_t*>(text.c_str());
    return tool;
}

} // namespace

bool ToolTips::Create(HWND owner, HINSTANCE instance) {
    // ICC_BAR_CLASSES registers the tooltip window class, among others, which the window made
    // below needs.
    INITCOMMONCONTROLSEX tooltips = {sizeof tooltips, ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&tooltips);
    m_owner = owner;
    m_tooltip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                  WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, instance, nullptr);
    if (m_tooltip != nullptr) {
        // Without a width the tooltip shows one line, whatever breaks its text holds; a long path breaks at
        // the screen's edge.
        ::SendMessageW(m_tooltip, TTM_SETMAXTIPWIDTH, 0, ::GetSystemMetrics(SM_CXSCREEN));
    }
    return m_tooltip != nullptr;
}

void ToolTips::Add(HWND control, const std::wstring& text) {
    if (m_tooltip != nullptr && control != nullptr) {
        TTTOOLINFOW tool = ToolOf(m_owner, control, text);
        ::SendMessageW(m_tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

// TTM_UPDATETIPTEXTW finds the tool by the same owner and handle pair that Add used, so a control
// that was never added gets no text.
void ToolTips::SetText(HWND control, const std::wstring& text) {
    if (m_tooltip != nullptr && control != nullptr) {
        TTTOOLINFOW tool = ToolOf(m_owner, control, text);
        ::SendMessageW(m_tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

} // namespace kalmo::win32
