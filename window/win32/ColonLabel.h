#pragma once

#include "window/FormDesign.h"

#include <string>
#include <windows.h>

// A caption that names the value beside it ("Pocket PC          :", FormDesign::IsColonCaption), drawn by its
// owner: the name at its left, the colon at the column where the colons of all such captions end
// (FormDesign::ColonColumnEnd). Drawn as one text, the blanks between would be measured anew at every
// resolution and put each colon elsewhere. Its text stays the whole caption.
namespace kalmo::win32::ColonLabel {

inline constexpr DWORD Style = WS_CHILD | WS_VISIBLE | SS_OWNERDRAW;

// The name before the blanks and the colon.
std::wstring Name(const std::wstring& caption);
// Where the colons of the form's such labels end for dpi: at the designed column, scaled, or further where a
// name needs more room in font (Wine's Tahoma is wider than Windows').
int ColumnEnd(HWND form, UINT dpi, HFONT font);
// Makes the label reach to the colon column.
void Fit(HWND label, UINT dpi, int columnEnd);
// Draws it (the parent's WM_DRAWITEM).
void Draw(const DRAWITEMSTRUCT& item);

} // namespace kalmo::win32::ColonLabel
