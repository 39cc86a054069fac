#pragma once

#include "window/FormFace.h"
#include "window/win32/ErrorWindow.h"
#include "window/win32/FolderEdit.h"
#include "window/win32/OwnedHandles.h"
#include "window/win32/ToolTips.h"
#include "window/win32/WindowBase.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace kalmo {

class FormLogic;
class IniFileStorage;

// The main window on Windows, on the system's own controls: the connection state, the route folder, both file
// lists and the delete command. It draws what its logic (FormLogic) tells it and hands every input to the
// logic as one call: a tick of its timer, a click on the delete button, a folder from the browser or a drop,
// the window being closed or the session ending.
//
// Sizes are the design's at 96 dots per inch, scaled to the resolution of the screen the window is on, and
// laid out again when that changes.
class TForm1 final : public win32::WindowBase, public FormFace {
public:
    // Creates the window, not yet visible, with its controls; then the logic, which creates the workers.
    // Throws std::runtime_error when the system makes no window.
    TForm1(HINSTANCE instance, IniFileStorage& settings);
    // FormDestroy, then the window goes.
    ~TForm1() override;

    // The first show: the logic applies the stored settings and starts the workers and the timer; then the
    // window becomes visible, in the stored state.
    void Show();
    // The Tab key and its kin for this window and its error window; true when msg was one of theirs.
    bool TranslateDialogMessage(MSG& msg);
    // True once the session's end has stored and written the settings (and reported a failure to write).
    bool SessionEnded() const { return m_ended; }
    // Marks the window with the property of that name, by which a later start finds it (SingleInstance);
    // the mark goes with the window.
    void MarkAs(const std::wstring& mark);

    FormLogic& Logic() const { return *m_logic; }
    HWND Control(int id) const;
    HWND ErrorWindowHandle() const { return m_errors ? m_errors->Handle() : nullptr; }

    // What the logic tells the window.
    void SetCaption(Caption label, std::string_view text) override;
    void SetCaptionToolTip(Caption label, std::string_view text) override;
    void SetNoticeVisible(bool visible) override;
    void ShowFolder(std::string_view text) override;
    bool ItemChecked(FileList list, int index) const override;
    void InsertItem(FileList list, int index, std::string_view name) override;
    void RemoveItem(FileList list, int index) override;
    void ClearItems(FileList list) override;
    void ShowError(std::string_view message) override;
    void StartTimer() override;
    Placement GetPlacement() const override;
    void SetPlacement(const Placement& placement) override;
    void SetWindowState(WindowState state) override;
    Screen PrimaryScreen() const override;

private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void CreateControls();
    // A new font for the window's resolution, and every control in its place for it.
    void ApplyDpi();
    // The labels' tooltips for their captions now: the whole caption where it is cut, and the logic's own.
    void UpdateLabelTips();
    HWND ListOf(FileList list) const;
    void Browse();
    void Dropped(const std::wstring& path);
    // A path the system gave, as the logic takes it; a path the narrow calls could not reach is refused with
    // a message.
    bool ToProgramPath(const std::wstring& path, std::string& narrow) const;
    void EndSession();
    // Another start asked for the window: restored if minimised, to the front.
    void BringToFront();
    // The controls the Tab key reaches, in its order: the design's, with the folder button after the field.
    std::vector<HWND> TabStops() const;
    void MoveFocus(bool forward);
    void FocusControl(HWND control);
    void RestoreFocus();
    // The smallest outer size that shows every control.
    SIZE MinimumTrackSize() const;

    HINSTANCE m_instance;
    UINT m_dpi = 96;
    win32::OwnedFont m_font;
    win32::ToolTips m_tips;
    win32::FolderEdit m_folderEdit;
    // The tooltips the logic gave the labels of Caption, for the screen.
    std::array<std::wstring, 3> m_givenTips;
    std::unique_ptr<win32::ErrorWindow> m_errors;
    std::unique_ptr<FormLogic> m_logic;
    WindowState m_state = WindowState::Normal;
    // The control that had the focus when the window was last deactivated.
    HWND m_focus = nullptr;
    std::wstring m_mark;
    // The placement as it was when the window went, for the settings stored after that.
    Placement m_lastPlacement;
    // While a stored placement is applied, a change of resolution keeps the stored size.
    bool m_placing = false;
    // After the session's end the logic has stopped: nothing more is handed to it.
    bool m_ended = false;
};

} // namespace kalmo
