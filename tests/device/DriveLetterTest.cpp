// The drive monitor on Windows, under Wine: a drive letter that appears and goes while it runs. Wine maps a
// letter to a folder through a link in its prefix ("dosdevices/m:"). Such a letter, made while Wine runs,
// is one GetLogicalDrives never lists, though every call on the drive reaches the folder and GetDriveType
// calls it a fixed drive: the monitor asks each letter itself.
#include "device/TDriveMonitor.h"
#include "tests/intake/TempFolder.h"
#include "tests/intake/TestWait.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <windows.h>

namespace kalmo {
namespace {

namespace fs = std::filesystem;
using test::WaitUntil;

using UnixFileNameFn = char*(__cdecl*)(const wchar_t*);

// Wine's own call that gives the Unix path of a Windows path; null on Windows.
UnixFileNameFn WineUnixFileName() {
    const FARPROC found = ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
    return reinterpret_cast<UnixFileNameFn>(reinterpret_cast<void*>(found));
}

std::string UnixPath(const std::wstring& path) {
    char* unix = WineUnixFileName()(path.c_str());
    std::string result = unix != nullptr ? unix : "";
    ::HeapFree(::GetProcessHeap(), 0, unix);
    return result;
}

// Runs a Unix program, as Wine lets a Windows program do; its end is seen by what it did.
void RunUnix(const std::string& commandLine) {
    std::wstring wide(commandLine.begin(), commandLine.end()); // the paths here are ASCII
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(::CreateProcessW(nullptr, wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                 &process))
        << commandLine;
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
}

bool Reachable(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class DriveLetterTest : public testing::Test {
protected:
    void SetUp() override {
        if (WineUnixFileName() == nullptr) {
            GTEST_SKIP() << "a drive letter is mapped through Wine's prefix: not under Wine";
        }
        // dosdevices/c:/ is where C: leads: its folder holds the links of all letters.
        const std::string drive = UnixPath(L"C:\\");
        ASSERT_TRUE(drive.ends_with("/c:/")) << drive;
        for (wchar_t letter = L'Y'; letter >= L'D' && m_letter == 0; --letter) {
            const wchar_t root[] = {letter, L':', L'\\', L'\0'};
            if (::GetDriveTypeW(root) == DRIVE_NO_ROOT_DIR) {
                m_letter = letter;
            }
        }
        ASSERT_NE(m_letter, 0) << "no drive letter is free";
        m_link = drive.substr(0, drive.size() - 3) + static_cast<char>(m_letter - L'A' + 'a') + ":";
        fs::create_directories(m_card.Path() / "ITN");
        std::ofstream(m_card.Path() / "ITN" / "Route.itn") << "x";
    }

    void TearDown() override {
        m_monitor.Terminate();
        m_monitor.WaitFor();
        if (m_letter != 0) {
            Unplug();
        }
    }

    void Plug() {
        RunUnix("/bin/ln -s \"" + UnixPath(m_card.Path().wstring()) + "\" \"" + m_link + "\"");
        ASSERT_TRUE(WaitUntil([&] { return Reachable(Root() + L"ITN"); })) << m_link;
    }
    void Unplug() {
        RunUnix("/bin/rm -f \"" + m_link + "\"");
        ASSERT_TRUE(WaitUntil([&] { return !Reachable(Root()); }));
    }
    std::wstring Root() const { return {m_letter, L':', L'\\'}; }
    std::string Folder() const { return {static_cast<char>(m_letter), ':', '\\', 'I', 'T', 'N'}; }

    wchar_t m_letter = 0;
    std::string m_link;
    test::TempFolder m_card{"kalmo-card-"};
    TDriveMonitor m_monitor;
};

TEST_F(DriveLetterTest, AppearsAndGoesWhileTheMonitorRuns) {
    m_monitor.Start();
    Plug();
    ASSERT_TRUE(WaitUntil([&] { return m_monitor.Connected() && m_monitor.DevicePath() == Folder(); }))
        << m_monitor.DevicePath();
    EXPECT_EQ(m_monitor.Format(), DriveFormat::Itinerary);
    EXPECT_TRUE(
        WaitUntil([&] { return m_monitor.DeviceFiles().Lines() == std::vector<std::string>{"Route.itn"}; }));
    Unplug();
    EXPECT_TRUE(WaitUntil([&] { return !m_monitor.Connected() && m_monitor.DevicePath().empty(); }));
}

} // namespace
} // namespace kalmo
