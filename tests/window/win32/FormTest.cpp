// The Windows window as its user meets it: the controls where the design puts them, at 96 dots per inch and
// scaled for another resolution; clicks, keys, drops and the folder browser reaching the logic; closing and
// the session's end storing the settings.
#include "delivery/RouteDelivery.h"
#include "intake/TFileChangeThread.h"
#include "platform/SystemError.h"
#include "settings/IniFileStorage.h"
#include "tests/support/Standin.h"
#include "tests/window/win32/Screenshot.h"
#include "tests/window/win32/WindowDriver.h"
#include "window/FormLogic.h"
#include "window/win32/ControlIds.h"
#include "window/win32/Layout.h"
#include "window/win32/ScreenText.h"
#include "window/win32/UDaveruroro.h"

#include <algorithm>
#include <commctrl.h>
#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <regex>
#include <shlobj.h>

namespace kalmo::test {
namespace {

using namespace win32;
using FormDesign::DesignedPlace;
using FormDesign::LabelBound;
namespace fs = std::filesystem;

class FormTest : public ::testing::Test {
protected:
    FormTest()
        : m_settingsFolder(m_folder.Path() / "program"), m_routes(m_folder.Path() / "routes"),
          m_device(m_folder.Path() / "PocketPC") {
        fs::create_directories(m_settingsFolder);
        fs::create_directories(m_routes);
        fs::create_directories(m_device / "SD CARD" / "ITN");
        m_standin.SetDeviceRoot(m_device);
        m_standin.SetConnectDelay(0);
        // The route folder stored by an earlier run.
        WriteFileBytes(m_settingsFolder / "Kalmo.ini",
                       "[Mainform]\r\nCB_DaveruroroPfad_Text=" + m_routes.string() + "\r\n");
    }

    // The window as the program makes it, with the settings file of the program folder.
    void Open() {
        m_settings = std::make_unique<IniFileStorage>(m_settingsFolder.string());
        m_form = std::make_unique<TForm1>(::GetModuleHandleW(nullptr), *m_settings);
    }
    // The window goes (FormDestroy), then the settings file is written, as at the program's end.
    void Close() {
        m_form.reset();
        ASSERT_TRUE(m_settings->Write()) << m_settings->WriteError();
        m_settings.reset();
    }
    std::string StoredSettings() const { return ReadFileBytes(m_settingsFolder / "Kalmo.ini"); }

    HWND Control(int id) const { return m_form->Control(id); }
    int Count(int list) const { return static_cast<int>(::SendMessageW(Control(list), LB_GETCOUNT, 0, 0)); }
    int IndexOf(int list, const wchar_t* name) const {
        return static_cast<int>(::SendMessageW(Control(list), LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                               reinterpret_cast<LPARAM>(name)));
    }
    bool Checked(int list, int index) const {
        return ::SendMessageW(Control(list), LB_GETITEMDATA, static_cast<WPARAM>(index), 0) == 1;
    }

    TempFolder m_folder;
    fs::path m_settingsFolder;
    fs::path m_routes;
    fs::path m_device;
    Standin m_standin;
    std::unique_ptr<IniFileStorage> m_settings;
    std::unique_ptr<TForm1> m_form;
};

int TextWidth(HWND control) {
    const std::wstring text = WindowText(control);
    const HDC dc = ::GetDC(control);
    const HGDIOBJ previous =
        ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(control, WM_GETFONT, 0, 0)));
    SIZE extent = {};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    ::SelectObject(dc, previous);
    ::ReleaseDC(control, dc);
    return extent.cx;
}

// Every control where the table puts it at dpi; a label as wide as its caption.
void ExpectLayout(const TForm1& form, UINT dpi) {
    SCOPED_TRACE("dots per inch: " + std::to_string(dpi));
    for (const FormDesign::ControlDesign& design : FormDesign::Controls()) {
        SCOPED_TRACE(design.name);
        const HWND control = form.Control(ControlId(design.control));
        ASSERT_NE(control, nullptr);
        const RECT rect = RectInParent(control);
        EXPECT_EQ(rect.left, Scale(design.left, dpi));
        EXPECT_EQ(rect.top, Scale(design.top, dpi));
        EXPECT_EQ(rect.bottom - rect.top, Scale(design.height, dpi));
        const int width = rect.right - rect.left;
        if (design.kind == FormDesign::ControlKind::Label && FormDesign::IsColonCaption(design.caption)) {
            // Its colon in the column of all colons, before the values.
            EXPECT_EQ(rect.right, RectInParent(form.Control(IdLabel3)).right);
            EXPECT_GE(rect.right, Scale(FormDesign::ColonColumnEnd(), dpi));
            EXPECT_LT(rect.right,
                      Scale(FormDesign::Design(FormDesign::Control::CB_DaveruroroPfad).left, dpi));
        } else if (design.kind == FormDesign::ControlKind::Label) {
            const int roomEnd = Scale(DesignedPlace(LabelBound(design.control)).Right(), dpi);
            EXPECT_EQ(width, std::max(Scale(FormDesign::EmptyLabelWidth, dpi),
                                      std::min(TextWidth(control), roomEnd - static_cast<int>(rect.left))));
        } else {
            EXPECT_EQ(width, Scale(design.width, dpi));
        }
        if (design.kind == FormDesign::ControlKind::CheckListBox) {
            EXPECT_EQ(::SendMessageW(control, LB_GETITEMHEIGHT, 0, 0), Scale(FormDesign::ItemHeight, dpi));
        }
        LOGFONTW font = {};
        ::GetObjectW(reinterpret_cast<HGDIOBJ>(::SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font,
                     &font);
        EXPECT_EQ(font.lfHeight, -::MulDiv(8, static_cast<int>(dpi), 72));
        EXPECT_STREQ(font.lfFaceName, L"Tahoma");
    }
    // The browse button fills the right end of the folder field's inside.
    RECT field = RectInParent(form.Control(IdFolderEdit));
    RECT button = RectInParent(form.Control(IdFolderButton));
    EXPECT_EQ(button.right, field.right - 2);
    EXPECT_EQ(button.bottom - button.top, button.right - button.left);
    EXPECT_GT(button.left, field.left + Scale(200, dpi));
}

TEST_F(FormTest, ControlsLieAsDesignedAndScaleWithTheResolution) {
    Open();
    ASSERT_EQ(WindowDpi(m_form->Handle()), 96u) << "the design's resolution is needed here";
    RECT outer = {};
    ::GetWindowRect(m_form->Handle(), &outer);
    EXPECT_EQ(outer.left, 0);
    EXPECT_EQ(outer.top, 0);
    EXPECT_EQ(outer.right, FormDesign::Width);
    EXPECT_EQ(outer.bottom, FormDesign::Height);
    ExpectLayout(*m_form, 96);
    EXPECT_EQ(WindowText(Control(IdFolderEdit)), L"Eigene Dateien");
    EXPECT_NE(::GetWindowLongW(Control(IdFolderEdit), GWL_STYLE) & ES_READONLY, 0);
    EXPECT_NE(::GetWindowLongW(Control(IdNotice), GWL_STYLE) & WS_VISIBLE, 0);
    EXPECT_EQ(WindowText(Control(IdDeleteButton)), L"Markierte Dateien l\u00f6schen");

    // The system tells a window that moved to a screen of 144 dots per inch where it should now lie (the
    // window itself is kept within the screen).
    RECT suggested = {0, 0, Scale(FormDesign::Width, 144), Scale(FormDesign::Height, 144)};
    ::SendMessageW(m_form->Handle(), WM_DPICHANGED, MAKEWPARAM(144, 144),
                   reinterpret_cast<LPARAM>(&suggested));
    ExpectLayout(*m_form, 144);
}

TEST_F(FormTest, TickedFilesAreDeletedByTheButton) {
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        WriteFileBytes(m_routes / name, "(1,2) bei X.\r\n");
    }
    WriteFileBytes(m_device / "SD CARD" / "ITN" / "Tour.itn", "1|2|X|2|\r\n");
    Open();
    m_form->Show();
    ASSERT_TRUE(PumpUntil([&] { return Count(IdPcList) == 3 && Count(IdDeviceList) == 1; }));

    // a.txt by a click on its check box, c.txt by the space bar; a click on b.txt's name ticks nothing.
    const HWND pcList = Control(IdPcList);
    const auto clickAt = [&](int index, int x) {
        RECT entry = {};
        ::SendMessageW(pcList, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&entry));
        const LPARAM point = MAKELPARAM(entry.left + x, (entry.top + entry.bottom) / 2);
        ::SendMessageW(pcList, WM_LBUTTONDOWN, MK_LBUTTON, point);
        ::SendMessageW(pcList, WM_LBUTTONUP, 0, point);
    };
    clickAt(IndexOf(IdPcList, L"a.txt"), 5);
    clickAt(IndexOf(IdPcList, L"b.txt"), 60);
    ::SetFocus(pcList);
    ::SendMessageW(pcList, LB_SETCURSEL, static_cast<WPARAM>(IndexOf(IdPcList, L"c.txt")), 0);
    ::SendMessageW(pcList, WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_TRUE(Checked(IdPcList, IndexOf(IdPcList, L"a.txt")));
    EXPECT_FALSE(Checked(IdPcList, IndexOf(IdPcList, L"b.txt")));
    EXPECT_TRUE(Checked(IdPcList, IndexOf(IdPcList, L"c.txt")));
    const HWND deviceList = Control(IdDeviceList);
    ::SetFocus(deviceList);
    ::SendMessageW(deviceList, LB_SETCURSEL, 0, 0);
    ::SendMessageW(deviceList, WM_KEYDOWN, VK_SPACE, 0);

    ::SendMessageW(Control(IdDeleteButton), BM_CLICK, 0, 0);
    EXPECT_FALSE(fs::exists(m_routes / "a.txt"));
    EXPECT_TRUE(fs::exists(m_routes / "b.txt"));
    EXPECT_FALSE(fs::exists(m_routes / "c.txt"));
    EXPECT_FALSE(fs::exists(m_device / "SD CARD" / "ITN" / "Tour.itn"));
    ASSERT_EQ(Count(IdPcList), 1);
    EXPECT_EQ(IndexOf(IdPcList, L"b.txt"), 0);
    EXPECT_FALSE(Checked(IdPcList, 0));
    EXPECT_EQ(Count(IdDeviceList), 0);
}

// A drop from the shell, as the shell hands it over: a DROPFILES block with wide paths.
HGLOBAL MakeDrop(const std::wstring& path) {
    const std::size_t bytes = sizeof(DROPFILES) + (path.size() + 2) * sizeof(wchar_t);
    const HGLOBAL memory = ::GlobalAlloc(GHND, bytes);
    auto* drop = static_cast<DROPFILES*>(::GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    auto* names = reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(drop) + sizeof(DROPFILES));
    path.copy(names, path.size());
    ::GlobalUnlock(memory);
    return memory;
}

TEST_F(FormTest, TheFolderFieldTakesDropsAndTheBrowser) {
    const fs::path other = m_folder.Path() / "other";
    fs::create_directories(other);
    WriteFileBytes(other / "Route.txt", "");
    Open();
    m_form->Show();
    const HWND field = Control(IdFolderEdit);
    ASSERT_EQ(WindowText(field), m_routes.wstring());
    EXPECT_FALSE(::IsWindowVisible(Control(IdNotice)));

    // A dropped file gives its folder, ending in "\".
    ::SendMessageW(field, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop((other / "Route.txt").wstring())),
                   0);
    EXPECT_EQ(WindowText(field), other.wstring() + L"\\");
    EXPECT_TRUE(::IsWindowVisible(Control(IdNotice)));

    // A name the ANSI code page cannot hold is refused with a message, not turned into a look-alike.
    const DWORD self = ::GetCurrentProcessId();
    auto refused = AnswerDialog(self, IDOK);
    ::SendMessageW(field, WM_DROPFILES,
                   reinterpret_cast<WPARAM>(MakeDrop(m_folder.Path().wstring() + L"\\\u03a9")), 0);
    EXPECT_THAT(refused.get(), ::testing::Not(::testing::IsEmpty()));
    EXPECT_EQ(WindowText(field), other.wstring() + L"\\");

    // The browser (Alt+Down) starts at the folder shown, with a line that says what to pick: cancelled, it
    // changes nothing; confirmed, the field shows the folder chosen. Either way the field has the focus
    // after.
    ::SetFocus(field);
    auto cancelled = AnswerDialog(self, IDCANCEL);
    ::SendMessageW(field, WM_SYSKEYDOWN, VK_DOWN, 1 << 29);
    EXPECT_THAT(cancelled.get(),
                ::testing::HasSubstr(L"Bitte den Ordner w\u00e4hlen, in den der Routenplaner"));
    EXPECT_EQ(WindowText(field), other.wstring() + L"\\");
    EXPECT_EQ(::GetFocus(), field);
    ::SetFocus(Control(IdPcList));
    auto confirmed = AnswerDialog(self, IDOK);
    ::SendMessageW(Control(IdFolderButton), BM_CLICK, 0, 0);
    EXPECT_THAT(confirmed.get(), ::testing::Not(::testing::IsEmpty()));
    EXPECT_EQ(WindowText(field), other.wstring());
    EXPECT_EQ(::GetFocus(), field);
}

// The window behaves like a dialog: the focus starts on the first control of the tab order, the Tab key
// follows the design's order with the folder button after the field, and the control that had the focus when
// another window came to the front has it again when the window comes back.
TEST_F(FormTest, TheFocusStartsOnTheFolderFieldFollowsTheTabOrderAndIsKept) {
    Open();
    m_form->Show();
    ASSERT_TRUE(PumpUntil([&] { return ::GetActiveWindow() == m_form->Handle(); }));
    EXPECT_EQ(::GetFocus(), Control(IdFolderEdit));

    const auto tab = [&](bool shift) {
        BYTE keys[256] = {};
        ::GetKeyboardState(keys);
        keys[VK_SHIFT] = shift ? 0x80 : 0;
        ::SetKeyboardState(keys);
        MSG msg = {::GetFocus(), WM_KEYDOWN, VK_TAB, 1, 0, {}};
        EXPECT_TRUE(m_form->TranslateDialogMessage(msg));
        keys[VK_SHIFT] = 0;
        ::SetKeyboardState(keys);
        return ::GetFocus();
    };
    std::vector<HWND> order;
    for (int i = 0; i < 5; ++i) {
        order.push_back(tab(false));
    }
    EXPECT_EQ(order, (std::vector<HWND>{Control(IdFolderButton), Control(IdDeviceList), Control(IdPcList),
                                        Control(IdDeleteButton), Control(IdFolderEdit)}));
    EXPECT_EQ(tab(true), Control(IdDeleteButton));
    EXPECT_NE(::GetWindowLongW(Control(IdFolderButton), GWL_STYLE) & WS_TABSTOP, 0);

    // Another window to the front (the error window) and back.
    ::SetFocus(Control(IdPcList));
    m_form->ShowError("Unbekannter Fehler");
    ASSERT_TRUE(PumpUntil([&] { return ::GetActiveWindow() == m_form->ErrorWindowHandle(); }));
    ::SetActiveWindow(m_form->Handle());
    EXPECT_EQ(::GetFocus(), Control(IdPcList));
}

// The text of the tooltip that control of form shows, from the window's tooltip window.
std::wstring ToolTipOf(HWND form, HWND control) {
    struct Search {
        HWND owner;
        HWND tooltip;
    } search{form, nullptr};
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND window, LPARAM data) {
            auto* wanted = reinterpret_cast<Search*>(data);
            wchar_t className[64] = {};
            ::GetClassNameW(window, className, 64);
            if (std::wstring_view(className) == TOOLTIPS_CLASSW &&
                ::GetWindow(window, GW_OWNER) == wanted->owner) {
                wanted->tooltip = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    EXPECT_NE(search.tooltip, nullptr);
    wchar_t text[1024] = {};
    TTTOOLINFOW tool = {};
    tool.cbSize = sizeof tool;
    tool.hwnd = form;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = text;
    ::SendMessageW(search.tooltip, TTM_GETTEXTW, std::size(text), reinterpret_cast<LPARAM>(&tool));
    return text;
}

// The folder button says what it does, and that Alt+Down does the same; the field, which takes no typing,
// looks so (drawn as the system draws a read-only field, on the window's colour) and says how a folder is
// picked.
TEST_F(FormTest, TheFolderFieldLooksReadOnlyAndItAndItsButtonSayHowAFolderIsPicked) {
    Open();
    ::ShowWindow(m_form->Handle(), SW_SHOWNORMAL);
    ::UpdateWindow(m_form->Handle());
    EXPECT_EQ(ToolTipOf(m_form->Handle(), Control(IdFolderButton)), L"Ordner w\u00e4hlen (Alt+Unten)");
    EXPECT_EQ(ToolTipOf(m_form->Handle(), Control(IdFolderEdit)),
              L"Ordner mit der Schaltfl\u00e4che rechts w\u00e4hlen (oder Alt+Unten)");
    // A pixel inside the field, right of its text and left of its button.
    RECT field = {};
    ::GetWindowRect(Control(IdFolderEdit), &field);
    const LONG x = field.left + (field.right - field.left) * 3 / 4;
    const LONG y = (field.top + field.bottom) / 2;
    std::vector<BYTE> pixel;
    ASSERT_TRUE(CopyScreen({x, y, x + 1, y + 1}, pixel));
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(RGB(pixel[2], pixel[1], pixel[0]), face);
    ASSERT_NE(face, ::GetSysColor(COLOR_WINDOW));
}

// A name wider than its list can be scrolled to; once no name is too wide, the scroll bar goes.
TEST_F(FormTest, AListScrollsSidewaysWhereANameIsWider) {
    Open();
    ::ShowWindow(m_form->Handle(), SW_SHOWNORMAL);
    const HWND list = Control(IdPcList);
    const auto scrollBarShown = [&] { return (::GetWindowLongW(list, GWL_STYLE) & WS_HSCROLL) != 0; };
    m_form->InsertItem(FormFace::FileList::Pc, 0, "Route.txt");
    EXPECT_FALSE(scrollBarShown());
    const std::string longName(120, 'W');
    m_form->InsertItem(FormFace::FileList::Pc, 1, longName + ".txt");
    EXPECT_TRUE(scrollBarShown());
    SCROLLINFO range = {};
    range.cbSize = sizeof range;
    range.fMask = SIF_RANGE;
    ASSERT_TRUE(::GetScrollInfo(list, SB_HORZ, &range));
    RECT client = {};
    ::GetClientRect(list, &client);
    EXPECT_GT(range.nMax - range.nMin + 1, client.right) << "the whole name can be scrolled into view";
    m_form->RemoveItem(FormFace::FileList::Pc, 1);
    EXPECT_FALSE(scrollBarShown());
    m_form->InsertItem(FormFace::FileList::Pc, 1, longName + ".txt");
    m_form->ClearItems(FormFace::FileList::Pc);
    EXPECT_FALSE(scrollBarShown());
}

// A settings file may hold any size: the window never gets so small that a control is cut off.
TEST_F(FormTest, ATinyStoredSizeStillShowsEveryControl) {
    WriteFileBytes(m_settingsFolder / "Kalmo.ini", "[Mainform]\r\nNormPos=10,10,60,40\r\n");
    Open();
    m_form->Show();
    RECT client = {};
    ::GetClientRect(m_form->Handle(), &client);
    for (const FormDesign::ControlDesign& design : FormDesign::Controls()) {
        SCOPED_TRACE(design.name);
        const RECT rect = RectInParent(Control(ControlId(design.control)));
        EXPECT_LE(rect.right, client.right);
        EXPECT_LE(rect.bottom, client.bottom);
    }
    // Nor can the user make it smaller.
    ::SetWindowPos(m_form->Handle(), nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER);
    RECT smaller = {};
    ::GetClientRect(m_form->Handle(), &smaller);
    EXPECT_EQ(smaller.right, client.right);
    EXPECT_EQ(smaller.bottom, client.bottom);
}

// A route list that another program holds open (a planner while it saves, a virus scanner) is told as in use
// by another program, as the system says it, not as a file Kalmo may not read; it waits, and arrives once the
// other program lets it go.
TEST_F(FormTest, ARouteListHeldOpenByAnotherProgramIsToldAsSuchAndArrivesLater) {
    Open();
    m_form->Show();
    ASSERT_TRUE(PumpUntil([&] { return m_form->Logic().Delivery()->Watcher().Watching(); }));
    const fs::path route = m_routes / "Offen.txt";
    // Written and held through one handle that shares nothing: the watcher sees it, nobody can read it.
    const HANDLE held =
        ::CreateFileW(route.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(held, "(1,2) bei X.\r\n", 14, &written, nullptr);
    ASSERT_TRUE(PumpUntil(
        [&] { return !WindowText(::GetDlgItem(m_form->ErrorWindowHandle(), IdErrorText)).empty(); }, 15s));
    ::CloseHandle(held);
    const std::wstring told = WindowText(::GetDlgItem(m_form->ErrorWindowHandle(), IdErrorText));
    EXPECT_THAT(told, ::testing::HasSubstr(L"Offen.txt kann gerade nicht gelesen werden (" +
                                           ToScreenText(Win32ErrorText(ERROR_SHARING_VIOLATION))));
    EXPECT_TRUE(PumpUntil([&] { return fs::exists(m_device / "SD CARD" / "ITN" / "Offen.itn"); }, 30s));
}

TEST_F(FormTest, ClosingStoresPlacementAndFolder) {
    Open();
    m_form->Show();
    ::ShowWindow(m_form->Handle(), SW_MAXIMIZE);
    // What the close box, Alt+F4 and the system menu send.
    ::SendMessageW(m_form->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(m_form->Handle(), nullptr);
    Close();
    const std::string stored = StoredSettings();
    EXPECT_THAT(stored, ::testing::HasSubstr("ShowCmd=3\r\n"));
    EXPECT_THAT(stored, ::testing::HasSubstr("PixelsPerInch=96\r\n"));
    EXPECT_THAT(stored, ::testing::HasSubstr("\r\nNormPos=0,0,576,620\r\n"));
    EXPECT_THAT(stored, ::testing::HasSubstr("CB_DaveruroroPfad_Text=" + m_routes.string() + "\r\n"));

    // The next start opens maximised.
    Open();
    m_form->Show();
    EXPECT_TRUE(::IsZoomed(m_form->Handle()));
    MSG quit = {};
    ::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

// The session's end, or a restart manager asking the program to close (ENDSESSION_CLOSEAPP, after which the
// system does not end the process itself).
TEST_F(FormTest, TheSessionsEndWritesTheSettingsAtOnceAndEndsTheProgram) {
    for (const auto reason :
         {static_cast<LPARAM>(ENDSESSION_LOGOFF), static_cast<LPARAM>(ENDSESSION_CLOSEAPP)}) {
        SCOPED_TRACE(reason);
        fs::remove(m_settingsFolder / "Kalmo.ini");
        Open();
        m_form->Show();
        EXPECT_EQ(::SendMessageW(m_form->Handle(), WM_QUERYENDSESSION, 0, reason), TRUE);
        ::SendMessageW(m_form->Handle(), WM_ENDSESSION, TRUE, reason);
        // The process may be ended now: the file is there before the window goes.
        EXPECT_THAT(StoredSettings(), ::testing::HasSubstr("CB_DaveruroroPfad_Text=Eigene Dateien\r\n"));
        EXPECT_EQ(m_form->Handle(), nullptr);
        MSG quit = {};
        EXPECT_TRUE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
        Close();
    }
}

TEST_F(FormTest, OneErrorWindowCountsRepeatedErrors) {
    Open();
    m_form->Show();
    m_form->ShowError("Datei C:\\a.txt kann nicht ge\xc3\xb6"
                      "ffnet werden. Zugriff verweigert");
    m_form->ShowError("Datei C:\\a.txt kann nicht ge\xc3\xb6"
                      "ffnet werden. Zugriff verweigert");
    m_form->ShowError("Unbekannter Fehler");
    const HWND errors = m_form->ErrorWindowHandle();
    ASSERT_NE(errors, nullptr);
    EXPECT_TRUE(::IsWindowVisible(errors));
    EXPECT_EQ(FindProcessWindow(::GetCurrentProcessId(), ErrorWindowClassName), errors);
    // Each entry with the time of day it came, a repeated one with the time it came last, a blank line
    // between.
    const std::wregex clock(L"\\d\\d:\\d\\d:\\d\\d");
    EXPECT_EQ(std::regex_replace(WindowText(::GetDlgItem(errors, IdErrorText)), clock, L"T"),
              L"[T] Datei C:\\a.txt kann nicht ge\u00f6ffnet werden. Zugriff verweigert (2\u00d7, zuletzt "
              L"T)\r\n\r\n"
              L"[T] Unbekannter Fehler");
    // A window of text to read: it can be made larger, not maximised.
    EXPECT_EQ(::GetWindowLongW(errors, GWL_STYLE) & WS_MAXIMIZEBOX, 0);

    // Dismissed, it shows only what comes after.
    ::SendMessageW(errors, WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(::IsWindowVisible(errors));
    m_form->ShowError("Unbekannter Fehler");
    EXPECT_EQ(std::regex_replace(WindowText(::GetDlgItem(errors, IdErrorText)), clock, L"T"),
              L"[T] Unbekannter Fehler");
}

// What the screen shows of a control.
std::vector<BYTE> ShownPixels(HWND control) {
    RECT rect = {};
    ::GetWindowRect(control, &rect);
    std::vector<BYTE> pixels;
    EXPECT_TRUE(CopyScreen(rect, pixels));
    return pixels;
}

// A label whose caption grows (or shrinks) shows the new caption whole: the same pixels as the label painted
// afresh with it.
TEST_F(FormTest, ALabelShowsItsWholeCaptionAfterEveryChange) {
    Open();
    // Shown without the logic's start: no tick sets a caption meanwhile.
    ::ShowWindow(m_form->Handle(), SW_SHOWNORMAL);
    struct Change {
        FormFace::Caption label;
        const char* before;
        const char* after;
    };
    for (const Change& change :
         {Change{FormFace::Caption::LastRoute, "\\SD CARD\\ITN\\b.itn", "\\SD CARD\\ITN\\Ammersee.itn"},
          Change{FormFace::Caption::Connection, "connected", "not connected"},
          Change{FormFace::Caption::Connection, "not connected", "connected"}}) {
        SCOPED_TRACE(change.after);
        const HWND label =
            Control(change.label == FormFace::Caption::LastRoute ? IdLastRouteLabel : IdConnectionLabel);
        m_form->SetCaption(change.label, change.before);
        ::UpdateWindow(m_form->Handle());
        m_form->SetCaption(change.label, change.after);
        ::UpdateWindow(m_form->Handle());
        const std::vector<BYTE> shown = ShownPixels(label);
        ::RedrawWindow(m_form->Handle(), nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        EXPECT_TRUE(shown == ShownPixels(label)) << "the label shows what a fresh paint does not";
    }
}

// The window at the system's resolution, whatever it is: scripts/test-windows.sh runs these at 96 dots per
// inch and again at 144 (Wine's LogPixels).
class ScaledFormTest : public FormTest {
protected:
    // Shown without the logic's start: no tick sets a caption meanwhile.
    void OpenShown() {
        Open();
        m_dpi = WindowDpi(m_form->Handle());
        ::ShowWindow(m_form->Handle(), SW_SHOWNORMAL);
        ::UpdateWindow(m_form->Handle());
    }
    // Which rows of the screen inside rect hold a pixel of another colour than background.
    static std::vector<bool> RowsWithout(const RECT& rect, COLORREF background) {
        std::vector<BYTE> pixels;
        EXPECT_TRUE(CopyScreen(rect, pixels));
        const LONG width = rect.right - rect.left;
        std::vector<bool> rows(static_cast<std::size_t>(rect.bottom - rect.top), false);
        for (std::size_t row = 0; row < rows.size(); ++row) {
            for (LONG x = 0; x < width; ++x) {
                const BYTE* pixel =
                    &pixels[(row * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
                rows[row] = rows[row] || RGB(pixel[2], pixel[1], pixel[0]) != background;
            }
        }
        return rows;
    }
    UINT m_dpi = 96;
};

const std::string LongRoute = "\\SD CARD\\ITN\\Rundfahrt vom Bodensee durch den Schwarzwald und \xfc"
                              "ber die "
                              "Schw\xe4"
                              "bische Alb nach Augsburg und zur\xfc"
                              "ck an den Ammersee.itn";

// A caption longer than its room ends in "…" at the right edge of the list below it, and the label's tooltip
// shows it whole; with it, or alone, the tooltip the logic gives the label.
TEST_F(ScaledFormTest, ALongCaptionIsCutWithAnEllipsisAndItsTooltipShowsItWhole) {
    OpenShown();
    const HWND label = Control(IdLastRouteLabel);
    const int roomEnd = Scale(DesignedPlace(FormDesign::Control::PCFilesCLB).Right(), m_dpi);
    const std::wstring whole = ToSystemText(LongRoute);
    m_form->SetCaption(FormFace::Caption::LastRoute, LongRoute);
    EXPECT_EQ(WindowText(label), whole);
    EXPECT_EQ(RectInParent(label).right, roomEnd);
    EXPECT_GT(TextWidth(label), roomEnd - RectInParent(label).left);
    EXPECT_EQ(::GetWindowLongW(label, GWL_STYLE) & SS_ELLIPSISMASK, SS_ENDELLIPSIS);
    EXPECT_EQ(ToolTipOf(m_form->Handle(), label), whole);
    m_form->SetCaptionToolTip(FormFace::Caption::LastRoute, "wartet auf den Navigator");
    EXPECT_EQ(ToolTipOf(m_form->Handle(), label), whole + L"\nwartet auf den Navigator");

    m_form->SetCaption(FormFace::Caption::LastRoute, "\\SD CARD\\ITN\\Route.itn");
    EXPECT_EQ(RectInParent(label).right - RectInParent(label).left, TextWidth(label));
    EXPECT_EQ(ToolTipOf(m_form->Handle(), label), L"wartet auf den Navigator");
    m_form->SetCaptionToolTip(FormFace::Caption::LastRoute, "");
    EXPECT_EQ(ToolTipOf(m_form->Handle(), label), L"");

    // The device folder's label too.
    m_form->SetCaption(FormFace::Caption::DevicePath, LongRoute);
    EXPECT_EQ(RectInParent(Control(IdDevicePathLabel)).right, roomEnd);
    EXPECT_EQ(ToolTipOf(m_form->Handle(), Control(IdDevicePathLabel)), whole);
}

// A larger window gives its room to the lists and the captions, as the design places them; back at its
// designed size every control is where the design puts it.
TEST_F(ScaledFormTest, ALargerWindowGivesItsRoomToTheListsAndTheCaptions) {
    OpenShown();
    m_form->SetCaption(FormFace::Caption::LastRoute, LongRoute);
    RECT outer = {};
    ::GetWindowRect(m_form->Handle(), &outer);
    const FormDesign::Size extra{241, 60};
    ::SetWindowPos(m_form->Handle(), nullptr, 0, 0, outer.right - outer.left + extra.width,
                   outer.bottom - outer.top + extra.height, SWP_NOMOVE | SWP_NOZORDER);
    for (const FormDesign::ControlDesign& design : FormDesign::Controls()) {
        SCOPED_TRACE(design.name);
        const FormDesign::Rect place = PlaceFor(design.control, m_dpi, extra);
        const RECT rect = RectInParent(Control(ControlId(design.control)));
        EXPECT_EQ(rect.left, place.left);
        EXPECT_EQ(rect.top, place.top);
        if (design.kind != FormDesign::ControlKind::Label) {
            EXPECT_EQ(rect.right, place.Right());
            EXPECT_EQ(rect.bottom, place.top + place.height);
        }
    }
    EXPECT_EQ(RectInParent(Control(IdLastRouteLabel)).right, RectInParent(Control(IdPcList)).right);
    EXPECT_EQ(ToolTipOf(m_form->Handle(), Control(IdLastRouteLabel)), ToSystemText(LongRoute));

    m_form->SetCaption(FormFace::Caption::LastRoute, "");
    ::SetWindowPos(m_form->Handle(), nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                   SWP_NOMOVE | SWP_NOZORDER);
    ExpectLayout(*m_form, m_dpi);
}

// The check boxes of entries one below the other are drawn apart, not touching.
TEST_F(ScaledFormTest, TheCheckBoxesOfNeighbouringEntriesStayApart) {
    OpenShown();
    int index = 0;
    for (const char* name : {"Ammersee.txt", "Bodensee.txt"}) {
        m_form->InsertItem(FormFace::FileList::Pc, index++, name);
    }
    ::UpdateWindow(m_form->Handle());
    const HWND list = Control(IdPcList);
    RECT first = {};
    RECT second = {};
    ::SendMessageW(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    ::SendMessageW(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
    // The column of the check boxes, both entries high, on the screen.
    RECT column = {first.left, first.top, first.left + Scale(1 + FormDesign::ItemHeight, m_dpi),
                   second.bottom};
    ::MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&column), 2);
    const std::vector<bool> rows = RowsWithout(column, ::GetSysColor(COLOR_WINDOW));
    // Box, then a row of nothing but the list's colour, then the next box.
    const auto firstBox = std::find(rows.begin(), rows.end(), true);
    const auto gap = std::find(firstBox, rows.end(), false);
    const auto secondBox = std::find(gap, rows.end(), true);
    EXPECT_NE(secondBox, rows.end()) << "the boxes of the two entries touch";
}

// The captions that name the value beside them end in colons one below the other.
TEST_F(ScaledFormTest, TheColonsOfTheCaptionsThatNameAValueLineUp) {
    OpenShown();
    std::vector<LONG> colonEnds;
    for (const int id : {IdLabel5, IdLabel3, IdLabel4, IdLabel7}) {
        RECT label = {};
        ::GetWindowRect(Control(id), &label);
        // The rightmost column of the label that holds a pixel of its text.
        LONG end = label.left;
        for (LONG x = label.left; x < label.right; ++x) {
            const std::vector<bool> rows =
                RowsWithout({x, label.top, x + 1, label.bottom}, ::GetSysColor(COLOR_BTNFACE));
            if (std::find(rows.begin(), rows.end(), true) != rows.end()) {
                end = x;
            }
        }
        colonEnds.push_back(end);
    }
    EXPECT_EQ(colonEnds, std::vector<LONG>(4, colonEnds.front()));
    EXPECT_EQ(WindowText(Control(IdLabel3)), L"Pocket PC          :");
}

// At 144 dots per inch (the second run of scripts/test-windows.sh) the window is the designed one, scaled.
// With KALMO_SCREENSHOT_144 set, the window with its lists filled is saved there.
TEST_F(ScaledFormTest, At144DotsPerInchTheWindowIsTheDesignedOneScaled) {
    if (SystemDpi() != 144) {
        GTEST_SKIP() << "the system runs at " << SystemDpi()
                     << " dots per inch (Wine: LogPixels 144 for this)";
    }
    for (const char* name : {"Ammersee.txt", "Bodensee.txt", "Ulm-Augsburg.txt"}) {
        WriteFileBytes(m_routes / name, "(1,2) bei X.\r\n");
    }
    for (const char* name : {"Alb-Runde.itn", "Schwarzwald.itn"}) {
        WriteFileBytes(m_device / "SD CARD" / "ITN" / name, "1|2|X|2|\r\n");
    }
    Open();
    m_form->Show();
    ASSERT_TRUE(PumpUntil([&] { return Count(IdPcList) == 3 && Count(IdDeviceList) == 2; }));
    ASSERT_TRUE(PumpUntil([&] { return WindowText(Control(IdConnectionLabel)) == L"connected"; }));
    ExpectLayout(*m_form, 144);
    ::SendMessageW(Control(IdPcList), LB_SETITEMDATA, 1, 1);
    m_form->SetCaption(FormFace::Caption::LastRoute, LongRoute);
    ::RedrawWindow(m_form->Handle(), nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // What the redraw left for later (the frames of the controls under Wine) is drawn before the picture.
    PumpUntil([] { return false; }, 300ms);
    if (const char* screenshot = std::getenv("KALMO_SCREENSHOT_144")) {
        EXPECT_TRUE(SaveWindowPng(m_form->Handle(), fs::path(screenshot).wstring()));
    }
}

} // namespace
} // namespace kalmo::test
