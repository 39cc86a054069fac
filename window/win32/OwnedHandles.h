#pragma once

#include "platform/OwnedHandle.h"

#include <windows.h>

namespace kalmo::win32 {

inline void DeleteFont(HFONT font) {
    ::DeleteObject(font);
}
inline void DestroyOwnedIcon(HICON icon) {
    ::DestroyIcon(icon);
}

// The window's own fonts and icons (kalmo::Owned).
using OwnedFont = Owned<HFONT, DeleteFont>;
using OwnedIcon = Owned<HICON, DestroyOwnedIcon>;

} // namespace kalmo::win32
