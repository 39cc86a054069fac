/*
 * Measures, sizes and paints the owner-drawn captions that end in a colon. Name strips the colon
 * and the blanks before it. ColumnEnd takes the widest of the scaled designed column and each such
 * label's left plus the width of its name, a blank and a colon. Fit widens a label to that column,
 * and Draw puts the name at the left and the colon at the label's right edge. ColumnEnd is
 * therefore computed first, for the same dpi and font, and Fit follows.
 */
#include "window/win32/ColonLabel.h"

#include "window/win32/Layout.h"

#include <algorithm>

namespace kalmo::win32::ColonLabel {
namespace {

std::wstring Caption(HWND label) {
    const int length = ::GetWindowTextLengthW(label);
    std::wstring caption(static_cast<std::size_t>(length) + 1, L'\0');
    // The size is trimmed to the count actually copied, so no trailing nulls remain if the text is
    // shorter than the reported length.
    caption.resize(static_cast<std::size_t>(::GetWindowTextW(label, caption.data(), length + 1)));
    return caption;
}

int TextWidth(HDC dc, const std::wstring& text) {
    SIZE extent = {};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    return static_cast<int>(extent.cx);
}

} // namespace

std::wstring Name(const std::wstring& caption) {
    std::wstring name = caption;
    // Only one colon is removed: "Pocket PC          :" gives "Pocket PC", and a caption without a
    // colon loses only its trailing blanks.
    if (!name.empty() && name.back() == L':') {
        name.pop_back();
    }
    while (!name.empty() && name.back() == L' ') {
        name.pop_back();
    }
    return name;
}

int ColumnEnd(HWND form, UINT dpi, HFONT font) {
    int end = Scale(FormDesign::ColonColumnEnd(), dpi);
    for (const FormDesign::ControlDesign& design : FormDesign::Controls()) {
        const HWND label = ::GetDlgItem(form, ControlId(design.control));
        if (design.kind != FormDesign::ControlKind::Label || !FormDesign::IsColonCaption(design.caption) ||
            label == nullptr) {
            continue;
        }
        const HDC dc = ::GetDC(label);
        const HGDIOBJ previous = ::SelectObject(dc, font);
        // The name, a blank and the colon at the least.
        const int needed = TextWidth(dc, Name(Caption(label)) + L" :");
        ::SelectObject(dc, previous);
        ::ReleaseDC(label, dc);
        // A label whose scaled left is 16 and whose text needs 120 pixels asks for a column end of
        // 136.
        end = std::max(end, Scale(design.left, dpi) + needed);
    }
    return end;
}

void Fit(HWND label, UINT dpi, int columnEnd) {
    RECT place = {};
    ::GetWindowRect(label, &place);
    ::MapWindowPoints(nullptr, ::GetParent(label), reinterpret_cast<POINT*>(&place), 2);
    ::SetWindowPos(label, nullptr, 0, 0, columnEnd - static_cast<int>(place.left),
                   Scale(FormDesign::LabelHeight, dpi), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Draw(const DRAWITEMSTRUCT& item) {
    const HDC dc = item.hDC;
    RECT area = item.rcItem;
    ::FillRect(dc, &area, ::GetSysColorBrush(COLOR_BTNFACE));
    const HGDIOBJ previous =
        ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(item.hwndItem, WM_GETFONT, 0, 0)));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    const std::wstring name = Name(Caption(item.hwndItem));
    constexpr UINT Format = DT_SINGLELINE | DT_TOP | DT_NOPREFIX;
    ::DrawTextW(dc, name.c_str(), static_cast<int>(name.size()), &area, Format | DT_LEFT);
    ::DrawTextW(dc, L":", 1, &area, Format | DT_RIGHT);
    ::SelectObject(dc, previous);
}

} // namespace kalmo::win32::ColonLabel
