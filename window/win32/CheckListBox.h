#pragma once

#include <windows.h>

namespace kalmo::win32 {

// A list box whose entries carry a check mark, drawn by its owner with entries of a fixed height (LISTBOX
// with LBS_OWNERDRAWFIXED | LBS_HASSTRINGS). An entry's check mark is its item data (0 or 1), so that another
// process can read it with LB_GETITEMDATA. A click on the check box of an entry, or the space bar on the
// entry with the caret, toggles it. Where an entry is wider than the list, a horizontal scroll bar reaches
// its end.
namespace CheckListBox {

inline constexpr DWORD Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL |
                               LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY;

HWND Create(HWND parent, int id, HINSTANCE instance);
// Puts an unchecked entry at index; the entries from there on move down one, their check marks with them.
void Insert(HWND list, int index, const wchar_t* text);
bool Checked(HWND list, int index);
// Draws one entry (the parent's WM_DRAWITEM) for the list's resolution dpi.
void Draw(const DRAWITEMSTRUCT& item, UINT dpi);

} // namespace CheckListBox
} // namespace kalmo::win32
