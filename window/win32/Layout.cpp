#include "window/win32/Layout.h"

#include "window/win32/ControlIds.h"
#include "window/win32/ScreenText.h"

#include <algorithm>
#include <string>

namespace kalmo::win32 {

static_assert(IdDeleteButton - IdDevicePathLabel + 1 == static_cast<int>(FormDesign::ControlCount),
              "one identifier for each control of the design, in its order");

int ControlId(FormDesign::Control control) {
    return IdDevicePathLabel + static_cast<int>(control);
}

HFONT CreateFormFont(UINT dpi) {
    return ::CreateFontW(-::MulDiv(FormDesign::FontPoints, static_cast<int>(dpi), 72), 0, 0, 0, FW_NORMAL,
                         FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                         DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                         ToScreenText(FormDesign::FontName).c_str());
}

UINT SystemDpi() {
    const HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : FormDesign::Dpi;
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
    int width = Scale(FormDesign::EmptyLabelWidth, dpi);
    if (length > 0) {
        const HDC dc = ::GetDC(label);
        const HGDIOBJ previous = ::SelectObject(dc, font);
        SIZE extent = {};
        ::GetTextExtentPoint32W(dc, caption.data(), length, &extent);
        ::SelectObject(dc, previous);
        ::ReleaseDC(label, dc);
        width = std::max(width, static_cast<int>(extent.cx));
    }
    ::SetWindowPos(label, nullptr, 0, 0, width, Scale(FormDesign::LabelHeight, dpi),
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void LayoutControls(HWND form, UINT dpi, HFONT font) {
    for (const FormDesign::ControlDesign& design : FormDesign::Controls()) {
        const HWND control = ::GetDlgItem(form, ControlId(design.control));
        if (control == nullptr) {
            continue;
        }
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        ::SetWindowPos(control, nullptr, Scale(design.left, dpi), Scale(design.top, dpi),
                       Scale(design.width, dpi), Scale(design.height, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
        if (design.kind == FormDesign::ControlKind::Label) {
            FitLabel(control, dpi, font);
        } else if (design.kind == FormDesign::ControlKind::CheckListBox) {
            ::SendMessageW(control, LB_SETITEMHEIGHT, 0, Scale(FormDesign::ItemHeight, dpi));
        }
    }
    ::InvalidateRect(form, nullptr, TRUE);
}

} // namespace kalmo::win32
