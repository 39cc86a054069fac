// Kalmo.exe as a user runs it: copied with the stand-in RAPI.DLL into a folder of its own and driven from
// this process with messages, as a person would click. A route list written into the watched folder arrives
// on the handheld as the itinerary kalmo-itn makes of it; ticked files are deleted; a folder picked in the
// browser is stored when the window closes, and the next start watches it.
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

// A program started in a folder; ended by force if a test leaves it running.
class Process {
public:
    Process(const fs::path& program, const std::wstring& arguments, const fs::path& folder) {
        std::wstring commandLine = L"\"" + program.wstring() + L"\" " + arguments;
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        if (::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             folder.c_str(), &startup, &m_info)) {
            ::CloseHandle(m_info.hThread);
        }
    }
    ~Process() {
        if (m_info.hProcess != nullptr) {
            if (::WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT) {
                ::TerminateProcess(m_info.hProcess, 99);
                ::WaitForSingleObject(m_info.hProcess, 5000);
            }
            ::CloseHandle(m_info.hProcess);
        }
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool Started() const { return m_info.hProcess != nullptr; }
    DWORD Id() const { return m_info.dwProcessId; }
    // The exit code, or -1 when the program has not ended in time.
    long Wait(DWORD milliseconds = 15000) const {
        DWORD code = 0;
        if (::WaitForSingleObject(m_info.hProcess, milliseconds) != WAIT_OBJECT_0 ||
            !::GetExitCodeProcess(m_info.hProcess, &code)) {
            return -1;
        }
        return static_cast<long>(code);
    }
    HANDLE Handle() const { return m_info.hProcess; }

private:
    PROCESS_INFORMATION m_info = {};
};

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

    // Starts Kalmo.exe from its folder and waits for its window and its first tick. The watcher starts
    // before the timer and notices only what changes after it has opened its folder (there is no first
    // search): by the first tick, a second later, it has.
    HWND Start(Process& kalmo) {
        EXPECT_TRUE(kalmo.Started());
        HWND form = nullptr;
        EXPECT_TRUE(
            WaitUntil([&] { return (form = FindProcessWindow(kalmo.Id(), FormClassName)) != nullptr; }));
        EXPECT_TRUE(form != nullptr &&
                    WaitUntil([&] { return !WindowText(::GetDlgItem(form, IdConnectionLabel)).empty(); }));
        return form;
    }

    // What the window shows, for a failure's message.
    static std::string Shown(HWND form) {
        const auto narrow = [](const std::wstring& text) { return fs::path(text).string(); };
        return "connection \"" + narrow(WindowText(::GetDlgItem(form, IdConnectionLabel))) +
               "\", device folder \"" + narrow(WindowText(::GetDlgItem(form, IdDevicePathLabel))) +
               "\", last route \"" + narrow(WindowText(::GetDlgItem(form, IdLastRouteLabel))) +
               "\", route lists listed " +
               std::to_string(::SendMessageW(::GetDlgItem(form, IdPcList), LB_GETCOUNT, 0, 0));
    }

    bool Arrived(const std::string& name, const std::string& expected) const {
        return fs::exists(m_itineraries / name) && ReadFileBytes(m_itineraries / name) == expected;
    }

    TempFolder m_work;
    fs::path m_program;
    fs::path m_device;
    fs::path m_itineraries;
};

LRESULT Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, 5000, &result);
    return static_cast<LRESULT>(result);
}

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

} // namespace
} // namespace kalmo::test
