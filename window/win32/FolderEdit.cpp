/*
 * Builds the folder field from an edit and a sibling button, each subclassed with a pointer to the
 * FolderEdit so its procedure reaches the handlers. Alt+Down in the edit and a button click call
 * browse. A drop on either calls dropped with the first path; the button forwards its drops to the
 * edit. When the edit is sized, moved or gets a font, the button is placed again. WM_NCDESTROY
 * removes each subclass and clears its handle.
 */
#include "window/win32/FolderEdit.h"

#include "window/win32/ControlIds.h"

#include <commctrl.h>
#include <shellapi.h>
#include <vector>

namespace kalmo::win32 {
namespace {

constexpr UINT_PTR SubclassId = 1;

// The first path of a drop; empty when it holds none. The drop is finished here, whatever it held.
std::wstring TakeDroppedPath(HDROP drop) {
    std::wstring path;
    // Index 0xFFFFFFFF asks for the number of dropped items. The length that follows has no
    // terminator, so the buffer gets one more, and a copy counts only if it returns exactly
    // length.
    if (::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) > 0) {
        const UINT length = ::DragQueryFileW(drop, 0, nullptr, 0);
        std::vector<wchar_t> buffer(length + 1, L'\0');
        if (::DragQueryFileW(drop, 0, buffer.data(), length + 1) == length) {
            path.assign(buffer.data(), length);
        }
    }
    ::DragFinish(drop);
    return path;
}

} // namespace

// this is stored as subclass data, so the object must not move or be destroyed while the edit or
// the button exists.
HWND FolderEdit::Create(HWND parent, int id, HINSTANCE instance, Handlers handlers, ToolTips& tips,
                        const std::wstring& fieldHint, const std::wstring& buttonHint) {
    m_handlers = std::move(handlers);
    // The button lies on the edit's right end as a sibling above it; the edit leaves that part to it.
    m_edit = ::CreateWindowExW(
        WS_EX_CLIENTEDGE | WS_EX_ACCEPTFILES, WC_EDITW, L"",
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS | ES_READONLY | ES_AUTOHSCROLL, 0, 0, 0, 0,
        parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    if (m_edit == nullptr) {
        return nullptr;
    }
    // The edit's WS_CLIPSIBLINGS keeps it from painting over this button, which overlaps its right
    // end.
    m_button = ::CreateWindowExW(
        WS_EX_ACCEPTFILES, WC_BUTTONW, L"...", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0,
        parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IdFolderButton)), instance, nullptr);
    SHSTOCKICONINFO folder = {};
    folder.cbSize = sizeof folder;
    // Without the stock icon the button keeps its "..." caption. With it, BS_ICON is added after
    // creation, and m_folderIcon owns the icon while the button shows it.
    if (m_button != nullptr &&
        SUCCEEDED(::SHGetStockIconInfo(SIID_FOLDER, SHGSI_ICON | SHGSI_SMALLICON, &folder))) {
        m_folderIcon.Reset(folder.hIcon);
        ::SetWindowLongPtrW(m_button, GWL_STYLE, ::GetWindowLongPtrW(m_button, GWL_STYLE) | BS_ICON);
        ::SendMessageW(m_button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(m_folderIcon.Get()));
    }
    tips.Add(m_edit, fieldHint);
    tips.Add(m_button, buttonHint);
    ::SetWindowSubclass(m_edit, EditProcedure, SubclassId, reinterpret_cast<DWORD_PTR>(this));
    if (m_button != nullptr) {
        ::SetWindowSubclass(m_button, ButtonProcedure, SubclassId, reinterpret_cast<DWORD_PTR>(this));
    }
    return m_edit;
}

void FolderEdit::Clicked() {
    ::SetFocus(m_edit);
    // The field takes the focus from the button before the browser opens.
    if (m_handlers.browse) {
        m_handlers.browse();
    }
}

void FolderEdit::PlaceButton() {
    if (m_button == nullptr) {
        return;
    }
    RECT inside = {};
    ::GetClientRect(m_edit, &inside);
    ::MapWindowPoints(m_edit, ::GetParent(m_edit), reinterpret_cast<POINT*>(&inside), 2);
    // The button is square and as tall as the edit's inside. An inside 19 pixels high gives a 19
    // by 19 button at the right end and a right text margin of 21. HWND_TOP keeps the button above
    // the edit.
    const int side = inside.bottom - inside.top;
    ::SetWindowPos(m_button, HWND_TOP, inside.right - side, inside.top, side, side, SWP_NOACTIVATE);
    ::SendMessageW(m_edit, EM_SETMARGINS, EC_RIGHTMARGIN, MAKELPARAM(0, side + 2));
}

LRESULT CALLBACK FolderEdit::ButtonProcedure(HWND button, UINT message, WPARAM wParam, LPARAM lParam,
                                             UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<FolderEdit*>(data);
    switch (message) {
    case WM_DROPFILES:
        // A drop on the button is a drop on the field.
        return ::SendMessageW(self->m_edit, message, wParam, lParam);
    case WM_NCDESTROY:
        ::RemoveWindowSubclass(button, ButtonProcedure, SubclassId);
        self->m_button = nullptr;
        break;
    default:
        break;
    }
    return ::DefSubclassProc(button, message, wParam, lParam);
}

LRESULT CALLBACK FolderEdit::EditProcedure(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                           DWORD_PTR data) {
    auto* self = reinterpret_cast<FolderEdit*>(data);
    switch (message) {
    case WM_SYSKEYDOWN:
        // Alt+Down arrives as WM_SYSKEYDOWN. It is swallowed here even without a browse handler,
        // so default system-key handling never sees it.
        if (wParam == VK_DOWN) {
            if (self->m_handlers.browse) {
                self->m_handlers.browse();
            }
            return 0;
        }
        break;
    case WM_DROPFILES: {
        const std::wstring path = TakeDroppedPath(reinterpret_cast<HDROP>(wParam));
        // A drop that gives no first path is still finished, and is ignored.
        if (!path.empty() && self->m_handlers.dropped) {
            self->m_handlers.dropped(path);
        }
        return 0;
    }
    case WM_SIZE:
    case WM_MOVE:
    case WM_SETFONT: {
        // Setting the font resets the margins: the button's room is made again afterwards.
        const LRESULT result = ::DefSubclassProc(edit, message, wParam, lParam);
        self->PlaceButton();
        return result;
    }
    case WM_NCDESTROY:
        ::RemoveWindowSubclass(edit, EditProcedure, SubclassId);
        // Cleared so that Edit() no longer hands out a destroyed window.
        self->m_edit = nullptr;
        break;
    default:
        break;
    }
    return ::DefSubclassProc(edit, message, wParam, lParam);
}

} // namespace kalmo::win32
