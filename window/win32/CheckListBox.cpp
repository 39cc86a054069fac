#include "window/win32/CheckListBox.h"

#include "window/win32/Layout.h"

#include <algorithm>
#include <commctrl.h>
#include <cwchar>
#include <memory>
#include <set>
#include <string>
#include <uxtheme.h>
#include <vsstyle.h>
#include <windowsx.h>

namespace kalmo::win32::CheckListBox {
namespace {

constexpr UINT_PTR SubclassId = 1;

// The widths of a list's entries, widest last: the list box knows no width of an owner-drawn entry, and
// measuring every entry again at each removal would cost a long list dearly.
struct Widths {
    std::multiset<int> all;
};

// How wide an entry is drawn (Draw): its check box, the gaps and the text with its margins.
int EntryWidth(HWND list, const wchar_t* text, int length) {
    const UINT dpi = WindowDpi(list);
    SIZE extent = {};
    if (length > 0) {
        const HDC dc = ::GetDC(list);
        const HGDIOBJ previous =
            ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(list, WM_GETFONT, 0, 0)));
        ::GetTextExtentPoint32W(dc, text, length, &extent);
        ::SelectObject(dc, previous);
        ::ReleaseDC(list, dc);
    }
    return Scale(1, dpi) + Scale(FormDesign::ItemHeight, dpi) + Scale(2, dpi) + Scale(2, dpi) +
           static_cast<int>(extent.cx) + Scale(2, dpi);
}

std::wstring EntryText(HWND list, WPARAM index) {
    const LRESULT length = ::SendMessageW(list, LB_GETTEXTLEN, index, 0);
    if (length == LB_ERR) {
        return {};
    }
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    ::SendMessageW(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// The scroll bar shows where the widest entry does not fit, and goes once none is too wide.
void ApplyWidths(HWND list, const Widths& widths) {
    const int widest = widths.all.empty() ? 0 : *widths.all.rbegin();
    ::SendMessageW(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest), 0);
}

void MeasureAll(HWND list, Widths& widths) {
    widths.all.clear();
    const LRESULT count = ::SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const std::wstring text = EntryText(list, static_cast<WPARAM>(i));
        widths.all.insert(EntryWidth(list, text.c_str(), static_cast<int>(text.size())));
    }
    ApplyWidths(list, widths);
}

// The column of an entry's check box, at its left end: as wide as an entry is designed high.
RECT CheckColumn(const RECT& entry, UINT dpi) {
    const int left = entry.left + Scale(1, dpi);
    return {left, entry.top, left + Scale(FormDesign::ItemHeight, dpi), entry.bottom};
}

// The check box of an entry: a square in the middle of its column, a pixel (at 96 dots per inch) less high
// than the entry above and below, so that the boxes of neighbouring entries stay apart.
RECT CheckBoxRect(const RECT& entry, UINT dpi) {
    const RECT column = CheckColumn(entry, dpi);
    const int height = entry.bottom - entry.top;
    const int width = column.right - column.left;
    const int side = std::max(1, std::min(width, height) - 2 * Scale(1, dpi));
    const int left = column.left + (width - side) / 2;
    const int top = entry.top + (height - side) / 2;
    return {left, top, left + side, top + side};
}

void Toggle(HWND list, int index) {
    const LRESULT data = ::SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    if (data == LB_ERR) {
        return;
    }
    ::SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(index), data != 0 ? 0 : 1);
    RECT entry = {};
    if (::SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&entry)) !=
        LB_ERR) {
        ::InvalidateRect(list, &entry, FALSE);
    }
}

// The entry under a click on its check box, or -1.
int CheckBoxHit(HWND list, LPARAM position) {
    const LRESULT hit = ::SendMessageW(list, LB_ITEMFROMPOINT, 0, position);
    if (HIWORD(hit) != 0) {
        return -1; // outside every entry
    }
    const int index = LOWORD(hit);
    RECT entry = {};
    if (::SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&entry)) ==
        LB_ERR) {
        return -1;
    }
    const RECT column = CheckColumn(entry, WindowDpi(list));
    const POINT point = {GET_X_LPARAM(position), GET_Y_LPARAM(position)};
    return point.x < column.right + 1 && ::PtInRect(&entry, point) ? index : -1;
}

LRESULT CALLBACK ListProcedure(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                               DWORD_PTR data) {
    auto* widths = reinterpret_cast<Widths*>(data);
    switch (message) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
        const LRESULT index = ::DefSubclassProc(list, message, wParam, lParam);
        if (index >= 0) {
            const auto* text = reinterpret_cast<const wchar_t*>(lParam);
            widths->all.insert(EntryWidth(list, text, static_cast<int>(std::wcslen(text))));
            ApplyWidths(list, *widths);
        }
        return index;
    }
    case LB_DELETESTRING: {
        const std::wstring text = EntryText(list, wParam);
        const LRESULT result = ::DefSubclassProc(list, message, wParam, lParam);
        if (result != LB_ERR) {
            const auto at = widths->all.find(EntryWidth(list, text.c_str(), static_cast<int>(text.size())));
            if (at != widths->all.end()) {
                widths->all.erase(at);
            }
            ApplyWidths(list, *widths);
        }
        return result;
    }
    case LB_RESETCONTENT: {
        const LRESULT result = ::DefSubclassProc(list, message, wParam, lParam);
        widths->all.clear();
        ApplyWidths(list, *widths);
        return result;
    }
    case WM_SETFONT: {
        // Another font, or another resolution: every entry is measured again.
        const LRESULT result = ::DefSubclassProc(list, message, wParam, lParam);
        MeasureAll(list, *widths);
        return result;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // A second click in quick succession comes as a double click: it toggles again.
        const int index = CheckBoxHit(list, lParam);
        const LRESULT result = ::DefSubclassProc(list, message, wParam, lParam);
        if (index >= 0) {
            Toggle(list, index);
        }
        return result;
    }
    case WM_KEYDOWN:
        if (wParam == VK_SPACE) {
            const auto caret = static_cast<int>(::SendMessageW(list, LB_GETCARETINDEX, 0, 0));
            if (caret >= 0 && caret < static_cast<int>(::SendMessageW(list, LB_GETCOUNT, 0, 0))) {
                Toggle(list, caret);
            }
            return 0;
        }
        break;
    case WM_CHAR:
        if (wParam == L' ') {
            return 0; // taken by WM_KEYDOWN; not a search for an entry beginning with a blank
        }
        break;
    case WM_NCDESTROY:
        ::RemoveWindowSubclass(list, ListProcedure, SubclassId);
        delete widths;
        break;
    default:
        break;
    }
    return ::DefSubclassProc(list, message, wParam, lParam);
}

void DrawCheckBox(HWND list, HDC dc, const RECT& box, bool checked) {
    if (::IsAppThemed()) {
        if (const HTHEME theme = ::OpenThemeData(list, L"BUTTON")) {
            ::DrawThemeBackground(theme, dc, BP_CHECKBOX, checked ? CBS_CHECKEDNORMAL : CBS_UNCHECKEDNORMAL,
                                  &box, nullptr);
            ::CloseThemeData(theme);
            return;
        }
    }
    RECT frame = box;
    ::DrawFrameControl(dc, &frame, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (checked ? DFCS_CHECKED : 0));
}

} // namespace

HWND Create(HWND parent, int id, HINSTANCE instance) {
    const HWND list = ::CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTBOXW, L"", Style, 0, 0, 0, 0, parent,
                                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    auto widths = std::make_unique<Widths>();
    if (list != nullptr &&
        ::SetWindowSubclass(list, ListProcedure, SubclassId, reinterpret_cast<DWORD_PTR>(widths.get()))) {
        // The list's own procedure deletes it with the list.
        widths.release();
    }
    return list;
}

void Insert(HWND list, int index, const wchar_t* text) {
    const LRESULT at =
        ::SendMessageW(list, LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    if (at >= 0) {
        ::SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), 0);
    }
}

bool Checked(HWND list, int index) {
    const LRESULT data = ::SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    return data != LB_ERR && data != 0;
}

void Draw(const DRAWITEMSTRUCT& item, UINT dpi) {
    const HDC dc = item.hDC;
    if (item.itemID == static_cast<UINT>(-1)) {
        // An empty list that has the focus.
        if ((item.itemState & ODS_FOCUS) != 0) {
            RECT focus = item.rcItem;
            ::DrawFocusRect(dc, &focus);
        }
        return;
    }
    const auto index = static_cast<WPARAM>(item.itemID);
    ::FillRect(dc, &item.rcItem, ::GetSysColorBrush(COLOR_WINDOW));
    const RECT box = CheckBoxRect(item.rcItem, dpi);
    DrawCheckBox(item.hwndItem, dc, box, item.itemData != 0);

    RECT text = item.rcItem;
    text.left = CheckColumn(item.rcItem, dpi).right + Scale(2, dpi);
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    ::FillRect(dc, &text, ::GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    const auto length = ::SendMessageW(item.hwndItem, LB_GETTEXTLEN, index, 0);
    if (length > 0) {
        std::wstring caption(static_cast<std::size_t>(length) + 1, L'\0');
        ::SendMessageW(item.hwndItem, LB_GETTEXT, index, reinterpret_cast<LPARAM>(caption.data()));
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        RECT inner = text;
        inner.left += Scale(2, dpi);
        ::DrawTextW(dc, caption.c_str(), static_cast<int>(length), &inner,
                    DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
    }
    if ((item.itemState & ODS_FOCUS) != 0) {
        ::DrawFocusRect(dc, &text);
    }
}

} // namespace kalmo::win32::CheckListBox
