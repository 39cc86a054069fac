#include "window/win32/Layout.h"

#include "window/win32/ControlIds.h"

#include <algorithm>
#include <string>

namespace kalmo::win32 {

// clang-format off
const std::array<ControlPlace, 14> FormControls = {{
    {IdDevicePathLabel, ControlKind::Label,        114,  96,   3,  13, L""},
    {IdConnectionLabel, ControlKind::Label,        114,  72,   3,  13, L""},
    {IdLabel3,          ControlKind::Label,         24,  72,  82,  13, L"Pocket PC          :"},
    {IdLabel4,          ControlKind::Label,         24,  96,  83,  13, L"Pocket PC Pfad  :"},
    {IdLabel5,          ControlKind::Label,         24,  40,  82,  13, L"Weglistenpfad   :"},
    {IdNotice,          ControlKind::Label,        112,  16, 360,  13,
     L"Nach einem Verzeichnisswechsel muss das Programm neu gestartet werden"},
    {IdLabel7,          ControlKind::Label,         24, 120,  81,  13, L"Letzte Route     :"},
    {IdLastRouteLabel,  ControlKind::Label,        114, 120,   3,  13, L""},
    {IdLabel9,          ControlKind::Label,         24, 168, 122,  13, L"Reiserouten im Pocket PC"},
    {IdLabel10,         ControlKind::Label,        296, 168,  79,  13, L"Weglisten im  PC"},
    {IdFolderEdit,      ControlKind::FolderEdit,   112,  40, 305,  21, L"Eigene Dateien"},
    {IdDeviceList,      ControlKind::CheckListBox,  24, 192, 233, 305, L""},
    {IdPcList,          ControlKind::CheckListBox, 288, 192, 241, 305, L""},
    {IdDeleteButton,    ControlKind::Button,        32, 528, 497,  25, L"Markierte Dateien l\u00f6schen"},
}};
// clang-format on

HFONT CreateFormFont(UINT dpi) {
    return ::CreateFontW(-::MulDiv(FontPoints, static_cast<int>(dpi), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                         FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                         DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
}

UINT SystemDpi() {
    const HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : DesignDpi;
}

UINT WindowDpi(HWND window) {
    // Windows 10 1607 and later know each window's resolution; older systems have one for all.
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (getDpiForWindow != nullptr && window != nullptr) {
        if (const UINT dpi = getDpiForWindow(window); dpi != 0) {
            return dpi;
        }
    }
    return SystemDpi();
}

void FitLabel(HWND label, UINT dpi, HFONT font) {
    const int length = ::GetWindowTextLengthW(label);
    std::wstring caption(static_cast<std::size_t>(length) + 1, L'\0');
    ::GetWindowTextW(label, caption.data(), length + 1);
    int width = Scale(EmptyLabelWidth, dpi);
    if (length > 0) {
        const HDC dc = ::GetDC(label);
        const HGDIOBJ previous = ::SelectObject(dc, font);
        SIZE extent = {};
        ::GetTextExtentPoint32W(dc, caption.data(), length, &extent);
        ::SelectObject(dc, previous);
        ::ReleaseDC(label, dc);
        width = std::max(width, static_cast<int>(extent.cx));
    }
    ::SetWindowPos(label, nullptr, 0, 0, width, Scale(LabelHeight, dpi),
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void LayoutControls(HWND form, UINT dpi, HFONT font) {
    for (const ControlPlace& place : FormControls) {
        const HWND control = ::GetDlgItem(form, place.id);
        if (control == nullptr) {
            continue;
        }
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        ::SetWindowPos(control, nullptr, Scale(place.left, dpi), Scale(place.top, dpi),
                       Scale(place.width, dpi), Scale(place.height, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
        if (place.kind == ControlKind::Label) {
            FitLabel(control, dpi, font);
        } else if (place.kind == ControlKind::CheckListBox) {
            ::SendMessageW(control, LB_SETITEMHEIGHT, 0, Scale(ItemHeight, dpi));
        }
    }
    ::InvalidateRect(form, nullptr, TRUE);
}

} // namespace kalmo::win32
