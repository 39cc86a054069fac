/*
 * Turns the design's places and font, given at 96 dots per inch, into the window's pixels. Control
 * identifiers follow the design's order, every size is scaled by the window's resolution, and any
 * growth beyond the scaled design size goes to FormDesign::Place. LayoutControls moves each
 * control it finds by identifier and then fits the labels. Labels with a colon caption end at one
 * shared column; the others end at the right edge of their bound.
 */
#include "window/win32/Layout.h"

#include "window/win32/ColonLabel.h"
#include "window/win32/ControlIds.h"
#include "window/win32/ScreenText.h"

#include <algorithm>
#include <string>

namespace kalmo::win32 {

// A control added to the design without an identifier, or an identifier without a control, stops
// the build.
static_assert(IdDeleteButton - IdDevicePathLabel + 1 == static_cast<int>(FormDesign::ControlCount),
              "one identifier for each control of the design, in its order");

int ControlId(FormDesign::Control control) {
    // The design's index counted from IdDevicePathLabel: index 3 gives 103.
    return IdDevicePathLabel + static_cast<int>(control);
}

HFONT CreateFormFont(UINT dpi) {
    // A negative height asks for that character height, and MulDiv rounds: 8 points at 96 dots per
    // inch would give -11.
    return ::CreateFontW(-::MulDiv(FormDesign::FontPoints, static_cast<int>(dpi), 72), 0, 0, 0, FW_NORMAL,
                         FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                         DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                         ToScreenText(FormDesign::FontName).c_str());
}

UINT SystemDpi() {
    const HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    // A reading of zero or less falls back to the design's resolution.
    return dpi > 0 ? static_cast<UINT>(dpi) : FormDesign::Dpi;
}

UINT WindowDpi(HWND window) {
    // Windows 10 1607 and later know each window's resolution; older systems have one for all.
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    // Looked up by name once, at run time, so the program still starts where user32 lacks the
    // call.
    static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (getDpiForWindow != nullptr && window != nullptr) {
        if (const UINT dpi = getDpiForWindow(window); dpi != 0) {
            return dpi;
        }
    }
    return SystemDpi();
}

namespace {

// How wide a label's caption is in font.
int CaptionWidth(HWND label, HFONT font) {
    const int length = ::GetWindowTextLengthW(label);
    if (length == 0) {
        return 0;
    }
    std::wstring caption(static_cast<std::size_t>(length) + 1, L'\0');
    ::GetWindowTextW(label, caption.data(), length + 1);
    const HDC dc = ::GetDC(label);
    // The label's own font may differ from font; font is selected only for the measurement, and
    // the previous one is put back.
    const HGDIOBJ previous = ::SelectObject(dc, font);
    SIZE extent = {};
    ::GetTextExtentPoint32W(dc, caption.data(), length, &extent);
    ::SelectObject(dc, previous);
    ::ReleaseDC(label, dc);
    return static_cast<int>(extent.cx);
}

} // namespace

void FitLabel(HWND label, UINT dpi, HFONT font, int roomEnd) {
    // The label's screen rectangle, turned into its parent's coordinates so that place.left is
    // measured as roomEnd is.
    RECT place = {};
    ::GetWindowRect(label, &place);
    ::MapWindowPoints(nullptr, ::GetParent(label), reinterpret_cast<POINT*>(&place), 2);
    // The caption's width, capped by the room up to roomEnd and never below the scaled empty
    // width. A caption of 120 pixels with 80 pixels of room gives 80; an empty caption gives the
    // minimum.
    const int width = std::max(Scale(FormDesign::EmptyLabelWidth, dpi),
                               std::min(CaptionWidth(label, font), roomEnd - static_cast<int>(place.left)));
    ::SetWindowPos(label, nullptr, 0, 0, width, Scale(FormDesign::LabelHeight, dpi),
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool CaptionCut(HWND label, HFONT font) {
    RECT client = {};
    ::GetClientRect(label, &client);
    return CaptionWidth(label, font) > client.right - client.left;
}

void SetControlFonts(HWND form, UINT dpi, HFONT font) {
    for (const FormDesign::ControlDesign& design : FormDesign::Controls()) {
        if (const HWND control = ::GetDlgItem(form, ControlId(design.control))) {
            ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
            // LB_SETITEMHEIGHT with index 0 sets the list's fixed item height, scaled from the
            // design's.
            if (design.kind == FormDesign::ControlKind::CheckListBox) {
                ::SendMessageW(control, LB_SETITEMHEIGHT, 0, Scale(FormDesign::ItemHeight, dpi));
            }
        }
    }
}

FormDesign::Size Growth(HWND form, UINT dpi) {
    // The outer size, not the client area's: the frame is the system's (under Wine another than Windows'),
    // and the designed window is its outer size.
    RECT outer = {};
    ::GetWindowRect(form, &outer);
    // Clamped at zero, so a window smaller than designed keeps the designed places instead of
    // moving controls left or up.
    return {std::max(0, static_cast<int>(outer.right - outer.left) - Scale(FormDesign::Width, dpi)),
            std::max(0, static_cast<int>(outer.bottom - outer.top) - Scale(FormDesign::Height, dpi))};
}

FormDesign::Rect PlaceFor(FormDesign::Control control, UINT dpi, FormDesign::Size extra) {
    const FormDesign::Rect designed = FormDesign::DesignedPlace(control);
    return FormDesign::Place(control,
                             {Scale(designed.left, dpi), Scale(designed.top, dpi), Scale(designed.width, dpi),
                              Scale(designed.height, dpi)},
                             extra);
}

int LabelRoomEnd(HWND form, UINT dpi, FormDesign::Control label) {
    return PlaceFor(FormDesign::LabelBound(label), dpi, Growth(form, dpi)).Right();
}

void LayoutControls(HWND form, UINT dpi, HFONT font) {
    const FormDesign::Size extra = Growth(form, dpi);
    // Computed once before the loop, so every colon label ends at the same column.
    const int colonColumnEnd = ColonLabel::ColumnEnd(form, dpi, font);
    for (const FormDesign::ControlDesign& design : FormDesign::Controls()) {
        const HWND control = ::GetDlgItem(form, ControlId(design.control));
        if (control == nullptr) {
            continue;
        }
        // Each control's scaled place, shifted or stretched by the window's growth; labels are
        // then resized in width and height, keeping this position.
        const FormDesign::Rect place = PlaceFor(design.control, dpi, extra);
        ::SetWindowPos(control, nullptr, place.left, place.top, place.width, place.height,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        if (design.kind == FormDesign::ControlKind::Label && FormDesign::IsColonCaption(design.caption)) {
            ColonLabel::Fit(control, dpi, colonColumnEnd);
        } else if (design.kind == FormDesign::ControlKind::Label) {
            FitLabel(control, dpi, font,
                     PlaceFor(FormDesign::LabelBound(design.control), dpi, extra).Right());
        }
    }
    ::InvalidateRect(form, nullptr, TRUE);
}

} // namespace kalmo::win32
