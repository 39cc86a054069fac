#include "window/win32/UDaveruroro.h"

#include "window/FolderMessages.h"
#include "window/FormLogic.h"
#include "window/win32/CheckListBox.h"
#include "window/win32/ColonLabel.h"
#include "window/win32/ControlIds.h"
#include "window/win32/FolderBrowser.h"
#include "window/win32/Layout.h"
#include "window/win32/Resources.h"
#include "window/win32/ScreenText.h"
#include "window/win32/SingleInstance.h"

#include <algorithm>
#include <commctrl.h>
#include <stdexcept>

namespace kalmo {
namespace {

using namespace win32;

constexpr UINT_PTR EvaluationTimer = 1;
constexpr UINT EvaluationInterval = 1000;

HMENU ControlMenu(int id) {
    return reinterpret_cast<HMENU>(static_cast<INT_PTR>(id));
}

std::wstring WindowText(HWND window) {
    const int length = ::GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), length + 1)));
    return text;
}

FormDesign::Control FormControl(FormFace::Caption label) {
    switch (label) {
    case FormFace::Caption::DevicePath:
        return FormDesign::Control::Lbl_TomTomTPfad;
    case FormFace::Caption::Connection:
        return FormDesign::Control::Lbl_PDAConnect;
    case FormFace::Caption::LastRoute:
        return FormDesign::Control::Lbl_LastRoute;
    }
    return FormDesign::Control::Lbl_LastRoute;
}

int LabelId(FormFace::Caption label) {
    return ControlId(FormControl(label));
}

FormFace::Placement FromSystem(const WINDOWPLACEMENT& system) {
    FormFace::Placement placement;
    placement.showCmd = static_cast<int>(system.showCmd);
    placement.flags = static_cast<int>(system.flags);
    placement.minPosition = {system.ptMinPosition.x, system.ptMinPosition.y};
    placement.maxPosition = {system.ptMaxPosition.x, system.ptMaxPosition.y};
    const RECT& normal = system.rcNormalPosition;
    placement.normalPosition = {normal.left, normal.top, normal.right, normal.bottom};
    return placement;
}

// The main window's class, registered at the first window.
ATOM FormClass(HINSTANCE instance) {
    static const ATOM registered = [instance] {
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = FormClassName;
        windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(IDI_KALMO));
        windowClass.hIconSm = static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(IDI_KALMO),
                                                              IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                                                              ::GetSystemMetrics(SM_CYSMICON), LR_SHARED));
        return win32::WindowBase::RegisterWindowClass(windowClass);
    }();
    return registered;
}

} // namespace

TForm1::TForm1(HINSTANCE instance, IniFileStorage& settings) : m_instance(instance) {
    // At the top-left corner of the screen, 576 x 620 at 96 dots per inch; the stored placement may move it
    // before it becomes visible.
    const UINT systemDpi = SystemDpi();
    const RECT outer = {0, 0, Scale(FormDesign::Width, systemDpi), Scale(FormDesign::Height, systemDpi)};
    if (!CreateWindowObject(FormClass(instance), instance, ToScreenText(FormDesign::Caption).c_str(),
                            WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, outer, nullptr)) {
        throw std::runtime_error("Das Hauptfenster kann nicht angelegt werden.");
    }
    m_dpi = WindowDpi(Handle());
    if (m_dpi != systemDpi) {
        ::SetWindowPos(Handle(), nullptr, 0, 0, Scale(FormDesign::Width, m_dpi),
                       Scale(FormDesign::Height, m_dpi), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    CreateControls();
    ApplyDpi();
    m_errors = std::make_unique<ErrorWindow>(instance, Handle());
    m_logic = std::make_unique<FormLogic>(*this, settings);
}

TForm1::~TForm1() {
    // The logic may still store the settings (when the window went without being closed): the face answers
    // until the logic is done with it.
    if (m_logic) {
        m_logic->FormDestroy();
        m_logic.reset();
    }
    if (Handle() != nullptr) {
        ::DestroyWindow(Handle());
    }
}

void TForm1::CreateControls() {
    const HWND form = Handle();
    m_tips.Create(form, m_instance);
    for (const FormDesign::ControlDesign& design : FormDesign::Controls()) {
        const int id = ControlId(design.control);
        const std::wstring caption = ToScreenText(design.caption);
        switch (design.kind) {
        case FormDesign::ControlKind::Label:
            // A caption that names a value is drawn by its owner (ColonLabel). Any other ends in "…" where it
            // is longer than its room, and takes the mouse (SS_NOTIFY), so that its tooltip can show it
            // whole.
            ::CreateWindowExW(0, WC_STATICW, caption.c_str(),
                              FormDesign::IsColonCaption(design.caption)
                                  ? ColonLabel::Style
                                  : WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS |
                                        SS_NOTIFY,
                              0, 0, 0, 0, form, ControlMenu(id), m_instance, nullptr);
            break;
        case FormDesign::ControlKind::FolderEdit:
            m_folderEdit.Create(form, id, m_instance,
                                {[this] { Browse(); }, [this](const std::wstring& path) { Dropped(path); }},
                                m_tips, ToScreenText(FormDesign::FolderFieldHint),
                                ToScreenText(FormDesign::FolderButtonHint));
            ::SetWindowTextW(m_folderEdit.Edit(), caption.c_str());
            break;
        case FormDesign::ControlKind::CheckListBox:
            CheckListBox::Create(form, id, m_instance);
            break;
        case FormDesign::ControlKind::Button:
            ::CreateWindowExW(0, WC_BUTTONW, caption.c_str(),
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0, form,
                              ControlMenu(id), m_instance, nullptr);
            break;
        }
    }
    for (const Caption label : {Caption::DevicePath, Caption::Connection, Caption::LastRoute}) {
        m_tips.Add(Control(LabelId(label)), L"");
    }
}

void TForm1::ApplyDpi() {
    OwnedFont font(CreateFormFont(m_dpi));
    SetControlFonts(Handle(), m_dpi, font.Get());
    LayoutControls(Handle(), m_dpi, font.Get());
    if (const HWND button = m_folderEdit.Button()) {
        ::SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font.Get()), TRUE);
    }
    // The controls use the new font from here on: the old one can go.
    m_font = std::move(font);
    UpdateLabelTips();
}

void TForm1::UpdateLabelTips() {
    for (const Caption label : {Caption::DevicePath, Caption::Connection, Caption::LastRoute}) {
        const HWND control = Control(LabelId(label));
        if (control == nullptr) {
            continue;
        }
        const std::string tip =
            FormDesign::LabelToolTip(ToUtf8(WindowText(control)), CaptionCut(control, m_font.Get()),
                                     ToUtf8(m_givenTips[static_cast<std::size_t>(label)]));
        m_tips.SetText(control, ToScreenText(tip));
    }
}

HWND TForm1::Control(int id) const {
    return Handle() != nullptr ? ::GetDlgItem(Handle(), id) : nullptr;
}

HWND TForm1::ListOf(FileList list) const {
    return Control(list == FileList::Device ? IdDeviceList : IdPcList);
}

std::vector<HWND> TForm1::TabStops() const {
    std::vector<HWND> stops;
    for (const FormDesign::Control control : FormDesign::TabOrder()) {
        stops.push_back(Control(ControlId(control)));
        // The folder field's button comes right after the field.
        if (control == FormDesign::Control::CB_DaveruroroPfad) {
            stops.push_back(m_folderEdit.Button());
        }
    }
    std::erase_if(stops, [](HWND stop) {
        return stop == nullptr || !::IsWindowVisible(stop) || !::IsWindowEnabled(stop) ||
               (::GetWindowLongW(stop, GWL_STYLE) & WS_TABSTOP) == 0;
    });
    return stops;
}

// The Tab key follows the design's order. The dialog manager would follow the order in which the controls
// lie above each other, where the folder button lies above everything, so as to be drawn over the field.
void TForm1::MoveFocus(bool forward) {
    const std::vector<HWND> stops = TabStops();
    if (stops.empty()) {
        return;
    }
    const auto at = std::find(stops.begin(), stops.end(), ::GetFocus());
    std::size_t next = 0;
    if (at == stops.end()) {
        next = forward ? 0 : stops.size() - 1;
    } else {
        const auto index = static_cast<std::size_t>(at - stops.begin());
        next = forward ? (index + 1) % stops.size() : (index + stops.size() - 1) % stops.size();
    }
    FocusControl(stops[next]);
    // As a dialog does, a text field entered by the Tab key has its text selected.
    if (stops[next] == m_folderEdit.Edit()) {
        ::SendMessageW(stops[next], EM_SETSEL, 0, -1);
    }
}

void TForm1::FocusControl(HWND control) {
    if (control != nullptr) {
        ::SetFocus(control);
    }
}

// Like a dialog, the window keeps the control that had the focus when it was deactivated and gives it back
// when it is activated again; at first that is the first control in the tab order.
void TForm1::RestoreFocus() {
    if (m_focus == nullptr || !::IsWindow(m_focus) || !::IsChild(Handle(), m_focus) ||
        !::IsWindowVisible(m_focus) || !::IsWindowEnabled(m_focus)) {
        const std::vector<HWND> stops = TabStops();
        m_focus = stops.empty() ? nullptr : stops.front();
    }
    FocusControl(m_focus);
}

void TForm1::Show() {
    m_logic->Show();
    ::ShowWindow(Handle(), m_state == WindowState::Maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    ::UpdateWindow(Handle());
    if (m_state == WindowState::Minimized) {
        // The window opens normal underneath; the program then goes to the task bar.
        ::PostMessageW(Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    }
}

bool TForm1::TranslateDialogMessage(MSG& msg) {
    const HWND root = ::GetAncestor(msg.hwnd, GA_ROOT);
    if (root == nullptr || (root != Handle() && root != ErrorWindowHandle())) {
        return false;
    }
    const auto down = [](int key) { return (::GetKeyState(key) & 0x8000) != 0; };
    if (root == Handle() && msg.message == WM_KEYDOWN && msg.wParam == VK_TAB && !down(VK_CONTROL) &&
        !down(VK_MENU)) {
        MoveFocus(!down(VK_SHIFT));
        return true;
    }
    return ::IsDialogMessageW(root, &msg) != FALSE;
}

void TForm1::SetCaption(Caption label, std::string_view text) {
    const HWND control = Control(LabelId(label));
    if (control == nullptr) {
        return;
    }
    // Every tick sets every label: only a caption that changed costs a layout and a repaint.
    const std::wstring caption = ToScreenText(text);
    if (WindowText(control) != caption) {
        ::SetWindowTextW(control, caption.c_str());
        FitLabel(control, m_dpi, m_font.Get(), LabelRoomEnd(Handle(), m_dpi, FormControl(label)));
        // The static control paints its new caption at once, within its old width; widened afterwards, only
        // the new part would be painted, and the rest keeps pixels of both captions. It is painted whole.
        ::RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
        UpdateLabelTips();
    }
}

void TForm1::SetCaptionToolTip(Caption label, std::string_view text) {
    m_givenTips[static_cast<std::size_t>(label)] = ToScreenText(text);
    UpdateLabelTips();
}

void TForm1::SetNoticeVisible(bool visible) {
    if (const HWND notice = Control(IdNotice)) {
        ::ShowWindow(notice, visible ? SW_SHOWNA : SW_HIDE);
    }
}

void TForm1::ShowFolder(std::string_view text) {
    if (const HWND edit = m_folderEdit.Edit()) {
        ::SetWindowTextW(edit, ToSystemText(text).c_str());
    }
}

bool TForm1::ItemChecked(FileList list, int index) const {
    const HWND box = ListOf(list);
    return box != nullptr && CheckListBox::Checked(box, index);
}

void TForm1::InsertItem(FileList list, int index, std::string_view name) {
    if (const HWND box = ListOf(list)) {
        CheckListBox::Insert(box, index, ToSystemText(name).c_str());
    }
}

void TForm1::RemoveItem(FileList list, int index) {
    if (const HWND box = ListOf(list)) {
        ::SendMessageW(box, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
    }
}

void TForm1::ClearItems(FileList list) {
    // Clearing an empty list still repaints it, once a second for as long as no handheld is there.
    const HWND box = ListOf(list);
    if (box != nullptr && ::SendMessageW(box, LB_GETCOUNT, 0, 0) > 0) {
        ::SendMessageW(box, LB_RESETCONTENT, 0, 0);
    }
}

void TForm1::ShowError(std::string_view message) {
    if (Handle() != nullptr && m_errors) {
        m_errors->Report(message);
        return;
    }
    // The window is gone (the settings stored at the very end): nothing else is left to show it in.
    ::MessageBoxW(nullptr, ToScreenText(message).c_str(),
                  ToScreenText(FormDesign::ErrorWindowCaption).c_str(),
                  MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

void TForm1::StartTimer() {
    ::SetTimer(Handle(), EvaluationTimer, EvaluationInterval, nullptr);
}

FormFace::Placement TForm1::GetPlacement() const {
    if (Handle() == nullptr) {
        return m_lastPlacement;
    }
    WINDOWPLACEMENT system = {};
    system.length = sizeof system;
    if (!::GetWindowPlacement(Handle(), &system)) {
        return m_lastPlacement;
    }
    return FromSystem(system);
}

void TForm1::SetPlacement(const Placement& placement) {
    WINDOWPLACEMENT system = {};
    system.length = sizeof system;
    system.flags = static_cast<UINT>(placement.flags);
    // Moved and sized, not shown: SetWindowState decides how it is shown.
    system.showCmd = SW_HIDE;
    system.ptMinPosition = {placement.minPosition.x, placement.minPosition.y};
    system.ptMaxPosition = {placement.maxPosition.x, placement.maxPosition.y};
    const Rect& normal = placement.normalPosition;
    system.rcNormalPosition = {normal.left, normal.top, normal.right, normal.bottom};
    m_placing = true;
    ::SetWindowPlacement(Handle(), &system);
    m_placing = false;
}

void TForm1::SetWindowState(WindowState state) {
    m_state = state;
}

SIZE TForm1::MinimumTrackSize() const {
    const FormDesign::Size client = FormDesign::MinimumClientSize();
    RECT outer = {0, 0, Scale(client.width, m_dpi), Scale(client.height, m_dpi)};
    const auto style = static_cast<DWORD>(::GetWindowLongW(Handle(), GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(::GetWindowLongW(Handle(), GWL_EXSTYLE));
    // Windows 10 1607 and later measure the frame for the window's resolution; older systems for theirs.
    using AdjustForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = reinterpret_cast<AdjustForDpiFn>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
    if (adjustForDpi == nullptr || !adjustForDpi(&outer, style, FALSE, exStyle, m_dpi)) {
        ::AdjustWindowRectEx(&outer, style, FALSE, exStyle);
    }
    return {outer.right - outer.left, outer.bottom - outer.top};
}

FormFace::Screen TForm1::PrimaryScreen() const {
    return {::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN), static_cast<int>(SystemDpi())};
}

bool TForm1::ToProgramPath(const std::wstring& path, std::string& narrow) const {
    if (std::optional<std::string> text = ToProgramText(path)) {
        narrow = std::move(*text);
        return true;
    }
    // The name, which the program's narrow encoding cannot hold, goes into the message as UTF-8.
    const std::wstring message = ToScreenText(FolderMessages::NameNotInCharacterSet(ToUtf8(path)));
    ::MessageBoxW(Handle(), message.c_str(), ToScreenText(FormDesign::Caption).c_str(),
                  MB_OK | MB_ICONWARNING);
    return false;
}

void TForm1::Browse() {
    if (m_ended) {
        return;
    }
    const std::optional<std::wstring> chosen = BrowseForFolder(
        Handle(), ToSystemText(m_logic->BrowseStartFolder()), ToScreenText(FormDesign::BrowseInstruction));
    std::string folder;
    if (chosen && ToProgramPath(*chosen, folder)) {
        m_logic->FolderChosen(std::move(folder));
    }
    // Picked or cancelled, the user goes on from the folder field.
    m_focus = m_folderEdit.Edit();
    if (::GetActiveWindow() == Handle()) {
        FocusControl(m_focus);
    }
}

void TForm1::Dropped(const std::wstring& path) {
    std::string narrow;
    if (!m_ended && ToProgramPath(path, narrow)) {
        m_logic->PathDropped(narrow);
    }
}

void TForm1::EndSession() {
    if (m_ended || !m_logic) {
        return;
    }
    m_ended = true;
    ::KillTimer(Handle(), EvaluationTimer);
    // The process may be ended as soon as this returns: the logic stores, stops and writes the file now.
    const std::string error = m_logic->EndSession();
    if (!error.empty()) {
        ::MessageBoxW(Handle(), ToScreenText(error).c_str(), L"Kalmo", MB_OK | MB_ICONERROR);
    }
    // With its workers stopped the window has nothing left to do. Where the system does not end the process
    // itself (a restart manager that only asks the program to close), it ends here as after closing.
    ::DestroyWindow(Handle());
    ::PostQuitMessage(0);
}

void TForm1::MarkAs(const std::wstring& mark) {
    if (Handle() != nullptr && ::SetPropW(Handle(), mark.c_str(), reinterpret_cast<HANDLE>(1))) {
        m_mark = mark;
    }
}

void TForm1::BringToFront() {
    if (::IsIconic(Handle())) {
        ::ShowWindow(Handle(), SW_RESTORE);
    }
    // While the folder browser or a message box is open, that is what the user has to answer first. Made the
    // foreground window, a window may still lie below another (under Wine): it is raised as well.
    const HWND front = ::GetLastActivePopup(Handle());
    ::BringWindowToTop(front);
    ::SetForegroundWindow(front);
}

LRESULT TForm1::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == SingleInstance::ActivateMessage()) {
        BringToFront();
        return 1;
    }
    switch (message) {
    case WM_TIMER:
        if (wParam == EvaluationTimer && !m_ended) {
            m_logic->Ti_AuswertungTimer();
            return 0;
        }
        break;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IdDeleteButton) {
            if (!m_ended) {
                m_logic->Bt_ClrFilesClick();
            }
            return 0;
        }
        if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IdFolderButton) {
            m_folderEdit.Clicked();
            return 0;
        }
        break;
    case WM_MEASUREITEM: {
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        item->itemHeight = static_cast<UINT>(Scale(FormDesign::ItemHeight, m_dpi));
        return TRUE;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item->CtlType == ODT_LISTBOX) {
            CheckListBox::Draw(*item, m_dpi);
            return TRUE;
        }
        if (item->CtlType == ODT_STATIC) {
            ColonLabel::Draw(*item);
            return TRUE;
        }
        break;
    }
    case WM_SIZE:
        // A larger window gives its room to the lists and the captions.
        if (wParam != SIZE_MINIMIZED && m_font) {
            LayoutControls(Handle(), m_dpi, m_font.Get());
            UpdateLabelTips();
        }
        break;
    case WM_DPICHANGED: {
        m_dpi = HIWORD(wParam);
        if (!m_placing) {
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            ::SetWindowPos(Handle(), nullptr, suggested->left, suggested->top,
                           suggested->right - suggested->left, suggested->bottom - suggested->top,
                           SWP_NOZORDER | SWP_NOACTIVATE);
        }
        ApplyDpi();
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            const HWND focus = ::GetFocus();
            if (focus != nullptr && ::IsChild(Handle(), focus)) {
                m_focus = focus;
            }
        } else if (HIWORD(wParam) == 0) {
            // Not minimised: the default would give the focus to the bare window.
            RestoreFocus();
        }
        return 0;
    case WM_SETFOCUS:
        RestoreFocus();
        return 0;
    case WM_GETMINMAXINFO: {
        // Nothing is anchored to the right or bottom edge: a smaller window, also one stored so, would cut
        // controls off.
        auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        const SIZE minimum = MinimumTrackSize();
        limits->ptMinTrackSize.x = std::max(limits->ptMinTrackSize.x, minimum.cx);
        limits->ptMinTrackSize.y = std::max(limits->ptMinTrackSize.y, minimum.cy);
        return 0;
    }
    case WM_CLOSE:
        // The close box, Alt+F4 and the system menu all end here.
        if (!m_ended) {
            m_logic->CloseQuery();
        }
        ::DestroyWindow(Handle());
        ::PostQuitMessage(0);
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        if (wParam != FALSE) {
            EndSession();
        }
        return 0;
    case WM_DESTROY: {
        ::KillTimer(Handle(), EvaluationTimer);
        if (!m_mark.empty()) {
            ::RemovePropW(Handle(), m_mark.c_str());
        }
        WINDOWPLACEMENT system = {};
        system.length = sizeof system;
        if (::GetWindowPlacement(Handle(), &system)) {
            m_lastPlacement = FromSystem(system);
        }
        return 0;
    }
    default:
        break;
    }
    return WindowBase::HandleMessage(message, wParam, lParam);
}

} // namespace kalmo
