#pragma once

#include "window/win32/OwnedHandles.h"
#include "window/win32/ToolTips.h"

#include <functional>
#include <string>
#include <windows.h>

namespace kalmo::win32 {

// The route folder field: a read-only edit, drawn as the system draws one, that shows a folder picked, never
// typed. A button at its right end
// (a tab stop of its own, whose tooltip tells of Alt+Down) or Alt+Down while the field has the focus asks for
// the folder browser; a file or folder dropped on it from the shell is handed on as its path. What the
// browser and a drop change is the owner's business.
//
// The button is a sibling above the edit (its parent's WM_COMMAND with IdFolderButton comes to Clicked): Wine
// draws no child of an edit.
class FolderEdit {
public:
    struct Handlers {
        std::function<void()> browse;
        std::function<void(const std::wstring& path)> dropped;
    };

    FolderEdit() = default;
    FolderEdit(const FolderEdit&) = delete;
    FolderEdit& operator=(const FolderEdit&) = delete;

    // The edit as a child of parent, its button, and their tooltips (the field's says that it takes no
    // typing). The object must stay where it is while the edit exists.
    HWND Create(HWND parent, int id, HINSTANCE instance, Handlers handlers, ToolTips& tips,
                const std::wstring& fieldHint, const std::wstring& buttonHint);
    HWND Edit() const { return m_edit; }
    HWND Button() const { return m_button; }
    // The button was clicked.
    void Clicked();

private:
    static LRESULT CALLBACK EditProcedure(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                          DWORD_PTR self);
    static LRESULT CALLBACK ButtonProcedure(HWND button, UINT message, WPARAM wParam, LPARAM lParam,
                                            UINT_PTR id, DWORD_PTR self);
    // Keeps the button at the right end of the edit, as high as its inside, and the text clear of it.
    void PlaceButton();

    HWND m_edit = nullptr;
    HWND m_button = nullptr;
    OwnedIcon m_folderIcon;
    Handlers m_handlers;
};

} // namespace kalmo::win32
