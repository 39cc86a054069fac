// Kalmo.exe as a user runs it: copied with the stand-in RAPI.DLL into a folder of its own and driven from
// this process with messages, as a person would click. A route list written into the watched folder arrives
// on the handheld as the itinerary kalmo-itn makes of it; ticked files are deleted; a folder picked in the
// browser is stored when the window closes, and the next start watches it.
#include "tests/support/WineDriveLetter.h"
#include "tests/window/win32/ProgramDriver.h"
#include "tests/window/win32/Screenshot.h"
#include "tests/window/win32/WindowDriver.h"
#include "window/win32/ControlIds.h"

#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <shlobj.h>

namespace kalmo::test {
namespace {

using namespace win32;
namespace fs = std::filesystem;

fs::path TestProgramFolder() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return fs::path(path).parent_path();
}

class KalmoExeTest : public ::testing::Test {
protected:
    KalmoExeTest()
        : m_program(m_work.Path() / "Kalmo Programm"), m_device(m_work.Path() / "PocketPC"),
          m_itineraries(m_device / "SD CARD" / "ITN") {
        fs::create_directories(m_program / "Eigene Dateien");
        fs::create_directories(m_itineraries);
        const fs::path built = TestProgramFolder();
        fs::copy_file(built / "Kalmo.exe", m_program / "Kalmo.exe");
        fs::copy_file(built / "RAPI.DLL", m_program / "RAPI.DLL");
        ::SetEnvironmentVariableW(L"RAPI_DEVICE_ROOT", m_device.c_str());
        ::SetEnvironmentVariableW(L"RAPI_CONNECT_DELAY_MS", nullptr);
        ::SetEnvironmentVariableW(L"RAPI_FAULTS", nullptr);
    }

    // The itinerary that kalmo-itn.exe makes of the sample route list.
    std::string Expected() {
        const fs::path out = m_work.Path() / "expected";
        fs::create_directories(out);
        Process itn(TestProgramFolder() / "kalmo-itn.exe",
                    L"-o \"" + out.wstring() + L"\" \"" + fs::path(KALMO_SAMPLE).wstring() + L"\"",
                    m_work.Path());
        EXPECT_EQ(itn.Wait(), 0);
        return ReadFileBytes(out / "Route.itn");
    }

    // Starts Kalmo.exe from its folder and waits for its window and its first tick.
    static HWND Start(const Process& kalmo) {
        const HWND form = WaitForForm(kalmo);
        EXPECT_NE(form, nullptr);
        return form;
    }

    bool Arrived(const std::string& name, const std::string& expected) const {
        return fs::exists(m_itineraries / name) && ReadFileBytes(m_itineraries / name) == expected;
    }

    TempFolder m_work;
    fs::path m_program;
    fs::path m_device;
    fs::path m_itineraries;
};

// Ticks the first entry of a check list box of another process, with the space bar as a user would.
bool TickFirst(HWND list) {
    Send(list, LB_SETCURSEL, 0);
    ::PostMessageW(list, WM_KEYDOWN, VK_SPACE, 1);
    return WaitUntil([&] { return Send(list, LB_GETITEMDATA, 0) == 1; });
}

// Selects folder in the folder browser of another process and confirms it. The path goes into that process's
// memory, as the message carries a pointer.
bool ChooseInBrowser(DWORD processId, HANDLE process, const fs::path& folder) {
    HWND dialog = nullptr;
    if (!WaitUntil([&] { return (dialog = FindProcessWindow(processId, L"#32770")) != nullptr; })) {
        return false;
    }
    // The browser selects its start folder only once it has run its first messages: a selection made before
    // that is lost.
    ::WaitForInputIdle(process, 10000);
    const std::wstring path = folder.wstring();
    const SIZE_T bytes = (path.size() + 1) * sizeof(wchar_t);
    void* remote = ::VirtualAllocEx(process, nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (remote == nullptr || !::WriteProcessMemory(process, remote, path.c_str(), bytes, nullptr)) {
        return false;
    }
    Send(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(remote));
    ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    const bool closed = WaitUntil([&] { return !::IsWindow(dialog); });
    ::VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    return closed;
}

TEST_F(KalmoExeTest, CarriesRouteListsDeletesTickedFilesAndKeepsTheFolder) {
    const std::string expected = Expected();
    ASSERT_FALSE(expected.empty());
    const fs::path other = m_work.Path() / "Touren";
    fs::create_directories(other);
    {
        Process kalmo(m_program / "Kalmo.exe", L"", m_program);
        const HWND form = Start(kalmo);
        ASSERT_NE(form, nullptr);
        // Watched from its first start: the designed folder, below the folder it was started in.
        fs::copy_file(KALMO_SAMPLE, m_program / "Eigene Dateien" / "Route.txt");
        ASSERT_TRUE(WaitUntil([&] { return Arrived("Route.itn", expected); })) << Shown(form);

        const HWND pcList = ::GetDlgItem(form, IdPcList);
        const HWND deviceList = ::GetDlgItem(form, IdDeviceList);
        ASSERT_TRUE(
            WaitUntil([&] { return Send(pcList, LB_GETCOUNT) == 1 && Send(deviceList, LB_GETCOUNT) == 1; }));
        ASSERT_TRUE(WaitUntil([&] {
            return WindowText(::GetDlgItem(form, IdLastRouteLabel)) == L"\\SD CARD\\ITN\\Route.itn";
        }));
        EXPECT_EQ(WindowText(::GetDlgItem(form, IdConnectionLabel)), L"connected");
        EXPECT_EQ(WindowText(::GetDlgItem(form, IdDevicePathLabel)), L"\\SD CARD\\ITN");
        if (const char* screenshot = std::getenv("KALMO_SCREENSHOT")) {
            EXPECT_TRUE(SaveWindowPng(form, fs::path(screenshot).wstring()));
        }

        ASSERT_TRUE(TickFirst(pcList));
        ASSERT_TRUE(TickFirst(deviceList));
        Send(::GetDlgItem(form, IdDeleteButton), BM_CLICK);
        EXPECT_TRUE(WaitUntil([&] {
            return !fs::exists(m_program / "Eigene Dateien" / "Route.txt") &&
                   !fs::exists(m_itineraries / "Route.itn");
        }));
        EXPECT_TRUE(
            WaitUntil([&] { return Send(pcList, LB_GETCOUNT) == 0 && Send(deviceList, LB_GETCOUNT) == 0; }));

        // Another folder, picked with the button at the field's end.
        ::PostMessageW(::GetDlgItem(form, IdFolderButton), BM_CLICK, 0, 0);
        ASSERT_TRUE(ChooseInBrowser(kalmo.Id(), kalmo.Handle(), other));
        EXPECT_TRUE(
            WaitUntil([&] { return WindowText(::GetDlgItem(form, IdFolderEdit)) == other.wstring(); }));
        EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(form, IdNotice)));

        ::PostMessageW(form, WM_CLOSE, 0, 0);
        EXPECT_EQ(kalmo.Wait(), 0);
    }
    const std::string stored = ReadFileBytes(m_program / "Kalmo.ini");
    EXPECT_THAT(stored, ::testing::HasSubstr("\r\nCB_DaveruroroPfad_Text=" + other.string() + "\r\n"));
    EXPECT_THAT(stored, ::testing::HasSubstr("\r\nNormPos=0,0,576,620\r\n"));

    Process kalmo(m_program / "Kalmo.exe", L"", m_program);
    const HWND form = Start(kalmo);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(WindowText(::GetDlgItem(form, IdFolderEdit)), other.wstring());
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(form, IdNotice)));
    fs::copy_file(KALMO_SAMPLE, other / "Zweite Tour.txt");
    EXPECT_TRUE(WaitUntil([&] { return Arrived("Zweite Tour.itn", expected); })) << Shown(form);
    ::PostMessageW(form, WM_CLOSE, 0, 0);
    EXPECT_EQ(kalmo.Wait(), 0);
}

// Whether window a lies above window b, both top-level windows.
bool Above(HWND a, HWND b) {
    for (HWND window = ::GetTopWindow(nullptr); window != nullptr;
         window = ::GetWindow(window, GW_HWNDNEXT)) {
        if (window == a || window == b) {
            return window == a;
        }
    }
    return false;
}

// The first window lies below another program's window that covers it (here one of the test's own, in front):
// a second start brings it above that window, not only to the front of the keyboard.
TEST_F(KalmoExeTest, ASecondStartRaisesTheFirstWindowAboveOneThatCoversIt) {
    Process first(m_program / "Kalmo.exe", L"", m_program);
    const HWND form = Start(first);
    ASSERT_NE(form, nullptr);
    RECT place = {};
    ::GetWindowRect(form, &place);
    const HWND cover =
        ::CreateWindowExW(0, L"STATIC", L"Deckt", WS_POPUP | WS_VISIBLE | WS_BORDER, place.left, place.top,
                          place.right - place.left, place.bottom - place.top, nullptr, nullptr,
                          ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(cover, nullptr);
    ::SetForegroundWindow(cover);
    ASSERT_TRUE(PumpUntil([&] { return Above(cover, form); }));

    Process second(m_program / "Kalmo.exe", L"", m_program);
    EXPECT_EQ(second.Wait(10000), 0);
    EXPECT_TRUE(PumpUntil([&] { return Above(form, cover); })) << "the first window stays below the cover";
    ::DestroyWindow(cover);
    ::PostMessageW(form, WM_CLOSE, 0, 0);
    EXPECT_EQ(first.Wait(), 0);
}

std::wstring UpperCase(std::wstring text) {
    ::CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

// Started twice with one settings file (two clicks on the shortcut; the second here through another spelling
// of the program's path), the second start ends at once and writes nothing, and the first one's window comes
// back from the task bar to the front. A Kalmo in another folder has a settings file of its own, and runs.
TEST_F(KalmoExeTest, ASecondStartBringsTheFirstWindowToTheFrontAndWritesNothing) {
    const std::string before = "[Mainform]\r\nCB_DaveruroroPfad_Text=Eigene Dateien\r\n";
    WriteFileBytes(m_program / "Kalmo.ini", before);
    Process first(m_program / "Kalmo.exe", L"", m_program);
    const HWND form = Start(first);
    ASSERT_NE(form, nullptr);
    ::PostMessageW(form, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(WaitUntil([&] { return ::IsIconic(form) != FALSE; }));

    Process second(UpperCase((m_program / "Kalmo.exe").wstring()), L"", m_work.Path());
    EXPECT_EQ(second.Wait(10000), 0);
    EXPECT_TRUE(WaitUntil([&] { return !::IsIconic(form) && ::GetForegroundWindow() == form; }))
        << "minimised: " << ::IsIconic(form) << ", in front: " << (::GetForegroundWindow() == form);
    EXPECT_EQ(ReadFileBytes(m_program / "Kalmo.ini"), before);

    const fs::path elsewhere = m_work.Path() / "Anderes Kalmo";
    fs::create_directories(elsewhere);
    fs::copy_file(m_program / "Kalmo.exe", elsewhere / "Kalmo.exe");
    Process other(elsewhere / "Kalmo.exe", L"", elsewhere);
    const HWND otherForm = Start(other);
    EXPECT_NE(otherForm, nullptr);
    EXPECT_NE(otherForm, form);

    for (const auto& [process, window] : {std::pair{&first, form}, std::pair{&other, otherForm}}) {
        ::PostMessageW(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(process->Wait(), 0);
    }
    // The first one alone wrote its settings, at its end.
    EXPECT_THAT(ReadFileBytes(m_program / "Kalmo.ini"), ::testing::HasSubstr("\r\nNormPos="));
}

// Started at the same moment, exactly one of them runs.
TEST_F(KalmoExeTest, OfTwoStartedTogetherExactlyOneRuns) {
    Process one(m_program / "Kalmo.exe", L"", m_program);
    Process two(m_program / "Kalmo.exe", L"", m_program);
    const Process* ended = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        ended = ::WaitForSingleObject(one.Handle(), 0) == WAIT_OBJECT_0   ? &one
                : ::WaitForSingleObject(two.Handle(), 0) == WAIT_OBJECT_0 ? &two
                                                                          : nullptr;
        return ended != nullptr;
    }));
    EXPECT_EQ(ended->Wait(0), 0);
    const Process& running = ended == &one ? two : one;
    const HWND form = Start(running);
    ASSERT_NE(form, nullptr);
    ::PostMessageW(form, WM_CLOSE, 0, 0);
    EXPECT_EQ(running.Wait(), 0);
}

// Where Linux tells it on standard error, Kalmo.exe shows a message box: the settings of this run are lost,
// the file stays as it was, and the program ends normally.
TEST_F(KalmoExeTest, ASettingsFileThatCannotBeWrittenIsToldInAMessageBox) {
    const std::string before = "[Mainform]\r\nCB_DaveruroroPfad_Text=Eigene Dateien\r\n";
    WriteFileBytes(m_program / "Kalmo.ini", before);
    ::SetFileAttributesW((m_program / "Kalmo.ini").c_str(), FILE_ATTRIBUTE_READONLY);
    Process kalmo(m_program / "Kalmo.exe", L"", m_program);
    const HWND form = Start(kalmo);
    ASSERT_NE(form, nullptr);
    auto message = AnswerDialog(kalmo.Id(), IDOK);
    ::PostMessageW(form, WM_CLOSE, 0, 0);
    EXPECT_THAT(message.get(), ::testing::HasSubstr(L"kann nicht geschrieben werden"));
    EXPECT_EQ(kalmo.Wait(), 0);
    ::SetFileAttributesW((m_program / "Kalmo.ini").c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReadFileBytes(m_program / "Kalmo.ini"), before);
}

// RAPI.DLL comes from beside the program or from the system's folder: one in the folder the program was
// started in (anyone may be able to write there) is never loaded.
TEST_F(KalmoExeTest, ARemoteApiLibraryInTheCurrentFolderIsNotLoaded) {
    fs::remove(m_program / "RAPI.DLL");
    fs::copy_file(TestProgramFolder() / "RAPI.DLL", m_work.Path() / "RAPI.DLL");
    Process kalmo(m_program / "Kalmo.exe", L"", m_work.Path());
    const HWND form = Start(kalmo);
    ASSERT_NE(form, nullptr);
    const HWND connection = ::GetDlgItem(form, IdConnectionLabel);
    ASSERT_TRUE(WaitUntil([&] { return !WindowText(connection).empty(); }));
    // A connection takes the stand-in 20 ms and the monitor a pass of a second at most.
    EXPECT_FALSE(WaitUntil([&] { return WindowText(connection) == L"connected"; }, 3s));
    EXPECT_EQ(WindowText(connection), L"not connected");
    ::PostMessageW(form, WM_CLOSE, 0, 0);
    EXPECT_EQ(kalmo.Wait(), 0);
}

// The handheld's sync software is a 32-bit one: its RAPI.DLL beside the 64-bit Kalmo.exe cannot be loaded.
// The program says once which edition it needs, and goes on as "not connected" while it tries again each
// second.
TEST_F(KalmoExeTest, A32BitRemoteApiLibraryIsToldOnce) {
    fs::remove(m_program / "RAPI.DLL");
    fs::copy_file(KALMO_RAPI_32BIT, m_program / "RAPI.DLL");
    Process kalmo(m_program / "Kalmo.exe", L"", m_program);
    const HWND form = Start(kalmo);
    ASSERT_NE(form, nullptr);
    std::wstring told;
    ASSERT_TRUE(WaitUntil([&] { return !(told = ErrorText(kalmo)).empty(); }));
    EXPECT_THAT(told, ::testing::HasSubstr(L"32-Bit-Ausgabe von Kalmo installieren (Kalmo-setup-x86.exe)"));
    // Two more ticks add nothing, not even a count.
    EXPECT_FALSE(WaitUntil([&] { return ErrorText(kalmo) != told; }, 2500ms));
    EXPECT_EQ(WindowText(::GetDlgItem(form, IdConnectionLabel)), L"not connected");
    ::PostMessageW(form, WM_CLOSE, 0, 0);
    EXPECT_EQ(kalmo.Wait(), 0);
}

// No handheld, and a navigator's card appears as a drive letter while Kalmo.exe runs: the route list that
// waits reaches its ITN folder, the window shows the drive's folder, and when the letter goes, "not
// connected".
TEST_F(KalmoExeTest, ANavigatorOnADriveLetterGetsTheWaitingRouteList) {
    WineDriveLetter letter;
    if (const std::string reason = letter.Unavailable(); !reason.empty()) {
        GTEST_SKIP() << reason;
    }
    const std::string expected = Expected();
    fs::remove_all(m_device);
    const fs::path card = m_work.Path() / "Karte";
    fs::create_directories(card / "ITN");
    Process kalmo(m_program / "Kalmo.exe", L"", m_program);
    const HWND form = Start(kalmo);
    ASSERT_NE(form, nullptr);
    fs::copy_file(KALMO_SAMPLE, m_program / "Eigene Dateien" / "Route.txt");
    const HWND connection = ::GetDlgItem(form, IdConnectionLabel);
    ASSERT_TRUE(WaitUntil([&] { return WindowText(connection) == L"not connected"; }));

    letter.Plug(card);
    const std::wstring folder = letter.Root() + L"ITN";
    ASSERT_TRUE(WaitUntil([&] {
        return fs::exists(card / "ITN" / "Route.itn") &&
               ReadFileBytes(card / "ITN" / "Route.itn") == expected;
    })) << Shown(form);
    EXPECT_EQ(WindowText(connection), L"connected");
    EXPECT_EQ(WindowText(::GetDlgItem(form, IdDevicePathLabel)), folder);
    EXPECT_TRUE(WaitUntil(
        [&] { return WindowText(::GetDlgItem(form, IdLastRouteLabel)) == folder + L"\\Route.itn"; }));

    letter.Unplug();
    EXPECT_TRUE(WaitUntil([&] { return WindowText(connection) == L"not connected"; }));
    ::PostMessageW(form, WM_CLOSE, 0, 0);
    EXPECT_EQ(kalmo.Wait(), 0);
}

} // namespace
} // namespace kalmo::test
