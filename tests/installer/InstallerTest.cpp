// Kalmo's 64-bit setup as a user meets it, in a Wine prefix of its own that nothing else uses
// (scripts/test-installer.sh): installed silently; the installed program started without RAPI.DLL, with a
// 32-bit one in the system's 32-bit folder, and with the stand-in handheld's library in the system folder;
// setup and uninstaller refused while the program runs; uninstalled as the list of installed programs does
// it.
//
//   kalmo_installer_tests.exe [GoogleTest options] Kalmo-setup-x64.exe
#include "tests/window/win32/ProgramDriver.h"
#include "tests/window/win32/WindowDriver.h"
#include "window/win32/ControlIds.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <shlobj.h>
#include <shobjidl.h>

namespace kalmo::test {
namespace {

using namespace win32;
namespace fs = std::filesystem;
using Names = std::set<std::wstring>;

fs::path SetupProgram;

constexpr wchar_t UninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kalmo";
const Names Installed = {L"Kalmo.exe", L"kalmo-itn.exe", L"uninstall.exe"};

fs::path KnownFolder(REFKNOWNFOLDERID id) {
    wchar_t* path = nullptr;
    fs::path folder;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, 0, nullptr, &path))) {
        folder = path;
    }
    ::CoTaskMemFree(path);
    return folder;
}

fs::path SystemFolder(UINT(WINAPI* folderOf)(LPWSTR, UINT)) {
    wchar_t folder[MAX_PATH] = {};
    const UINT length = folderOf(folder, MAX_PATH);
    return std::wstring(folder, length < MAX_PATH ? length : 0);
}

std::optional<std::wstring> EntryText(const wchar_t* name) {
    wchar_t value[1024] = {};
    DWORD bytes = sizeof value;
    if (::RegGetValueW(HKEY_CURRENT_USER, UninstallKey, name, RRF_RT_REG_SZ, nullptr, value, &bytes) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(value);
}

std::optional<DWORD> EntryNumber(const wchar_t* name) {
    DWORD value = 0;
    DWORD bytes = sizeof value;
    if (::RegGetValueW(HKEY_CURRENT_USER, UninstallKey, name, RRF_RT_REG_DWORD, nullptr, &value, &bytes) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return value;
}

bool EntryExists() {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, UninstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    ::RegCloseKey(key);
    return true;
}

Names FilesIn(const fs::path& folder) {
    Names names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        names.insert(entry.path().filename().wstring());
    }
    return names;
}

fs::path Shortcut() {
    return KnownFolder(FOLDERID_Programs) / L"Kalmo.lnk";
}

// Where a shortcut leads: its target and the folder it starts in.
std::pair<fs::path, fs::path> ShortcutTarget(const fs::path& link) {
    IShellLinkW* shellLink = nullptr;
    IPersistFile* file = nullptr;
    wchar_t target[MAX_PATH] = {};
    wchar_t folder[MAX_PATH] = {};
    if (SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                     reinterpret_cast<void**>(&shellLink))) &&
        SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
        SUCCEEDED(file->Load(link.c_str(), STGM_READ))) {
        shellLink->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH);
        shellLink->GetWorkingDirectory(folder, MAX_PATH);
    }
    if (file != nullptr) {
        file->Release();
    }
    if (shellLink != nullptr) {
        shellLink->Release();
    }
    return {target, folder};
}

long RunToEnd(const fs::path& program, const std::wstring& arguments) {
    Process process(program, arguments, program.parent_path());
    return process.Wait(60000);
}

// Runs what the list of installed programs runs for a silent uninstall. The uninstaller hands its work to a
// copy of itself and returns at once (so that it can remove its own file); it removes the entry last.
bool Uninstall() {
    const std::wstring command = EntryText(L"QuietUninstallString").value_or(L"");
    const std::size_t quote = command.find(L'"', 1);
    if (command.empty() || command[0] != L'"' || quote == std::wstring::npos) {
        ADD_FAILURE() << "no QuietUninstallString of the form \"program\" arguments";
        return false;
    }
    const fs::path program = command.substr(1, quote - 1);
    const std::wstring arguments = command.substr(quote + 1);
    return RunToEnd(program, arguments) == 0 && WaitUntil([] { return !EntryExists(); }, 30s);
}

// A file copied into a folder for one part of a test, removed again at its end.
class PlacedFile {
public:
    PlacedFile(const fs::path& source, const fs::path& target) : m_target(target) {
        fs::copy_file(source, target);
    }
    ~PlacedFile() {
        std::error_code ignored;
        fs::remove(m_target, ignored);
    }
    PlacedFile(const PlacedFile&) = delete;
    PlacedFile& operator=(const PlacedFile&) = delete;

private:
    fs::path m_target;
};

class InstallerTest : public ::testing::Test {
protected:
    InstallerTest() : m_routes(m_work.Path() / "Eigene Dateien"), m_device(m_work.Path() / "PocketPC") {
        fs::create_directories(m_routes);
        fs::create_directories(m_device / "SD CARD" / "ITN");
        ::SetEnvironmentVariableW(L"RAPI_DEVICE_ROOT", m_device.c_str());
    }

    void SetUp() override {
        ASSERT_TRUE(fs::exists(SetupProgram)) << "the setup program to test is missing: " << SetupProgram;
        ASSERT_FALSE(EntryExists()) << "Kalmo is installed already";
    }

    void Close(const Process& kalmo, HWND form) {
        ::PostMessageW(form, WM_CLOSE, 0, 0);
        EXPECT_EQ(kalmo.Wait(), 0);
    }

    TempFolder m_work;
    fs::path m_routes;
    fs::path m_device;
};

TEST_F(InstallerTest, InstallsForTheUserRunsAndUninstallsLeavingTheSettings) {
    ASSERT_EQ(RunToEnd(SetupProgram, L"/S"), 0);
    const fs::path folder = KnownFolder(FOLDERID_LocalAppData) / L"Programs" / L"Kalmo";
    const fs::path program = folder / L"Kalmo.exe";
    EXPECT_EQ(FilesIn(folder), Installed) << "never RAPI.DLL";
    EXPECT_TRUE(ReadFileBytes(program) == ReadFileBytes(KALMO_PROGRAM)) << "not the Kalmo.exe of this build";
    EXPECT_EQ(ShortcutTarget(Shortcut()), std::make_pair(program, folder));

    // The entry in the list of installed programs.
    EXPECT_EQ(EntryText(L"DisplayName"), L"Kalmo (64-Bit)");
    EXPECT_EQ(EntryText(L"DisplayVersion"), fs::path(KALMO_VERSION).wstring());
    EXPECT_EQ(EntryText(L"DisplayIcon"), program.wstring());
    EXPECT_EQ(EntryText(L"InstallLocation"), folder.wstring());
    EXPECT_EQ(EntryText(L"UninstallString"), L"\"" + (folder / L"uninstall.exe").wstring() + L"\"");
    EXPECT_EQ(EntryText(L"QuietUninstallString"), L"\"" + (folder / L"uninstall.exe").wstring() + L"\" /S");
    EXPECT_EQ(EntryNumber(L"NoModify"), 1u);
    EXPECT_EQ(EntryNumber(L"NoRepair"), 1u);
    const auto programsKiB = (fs::file_size(program) + fs::file_size(folder / L"kalmo-itn.exe")) / 1024;
    EXPECT_THAT(EntryNumber(L"EstimatedSize").value_or(0),
                ::testing::AllOf(::testing::Ge(programsKiB), ::testing::Le(programsKiB + 2)));

    {
        SCOPED_TRACE("without RAPI.DLL");
        Process kalmo(program, L"", m_work.Path());
        const HWND form = WaitForForm(kalmo);
        ASSERT_NE(form, nullptr);
        const HWND connection = ::GetDlgItem(form, IdConnectionLabel);
        EXPECT_FALSE(WaitUntil(
            [&] { return WindowText(connection) != L"not connected" || !ErrorText(kalmo).empty(); }, 2500ms))
            << Shown(form) << ", error window: " << fs::path(ErrorText(kalmo)).string();
        Close(kalmo, form);
    }
    {
        SCOPED_TRACE("a 32-bit RAPI.DLL in SysWOW64");
        PlacedFile library(KALMO_RAPI_32BIT, SystemFolder(::GetSystemWow64DirectoryW) / L"RAPI.DLL");
        Process kalmo(program, L"", m_work.Path());
        const HWND form = WaitForForm(kalmo);
        ASSERT_NE(form, nullptr);
        std::wstring told;
        EXPECT_TRUE(WaitUntil([&] { return !(told = ErrorText(kalmo)).empty(); }));
        EXPECT_THAT(told, ::testing::HasSubstr(L"(Kalmo-setup-x86.exe)"));
        EXPECT_EQ(WindowText(::GetDlgItem(form, IdConnectionLabel)), L"not connected");
        Close(kalmo, form);
    }
    {
        SCOPED_TRACE("the stand-in RAPI.DLL in the system folder");
        PlacedFile library(KALMO_RAPI, SystemFolder(::GetSystemDirectoryW) / L"RAPI.DLL");
        const fs::path expected = m_work.Path() / "expected";
        fs::create_directories(expected);
        ASSERT_EQ(RunToEnd(folder / L"kalmo-itn.exe", L"-o \"" + expected.wstring() + L"\" \"" +
                                                          fs::path(KALMO_SAMPLE).wstring() + L"\""),
                  0);
        const std::string itinerary = ReadFileBytes(expected / "Route.itn");
        ASSERT_FALSE(itinerary.empty());

        Process kalmo(program, L"", m_work.Path());
        const HWND form = WaitForForm(kalmo);
        ASSERT_NE(form, nullptr);
        fs::copy_file(KALMO_SAMPLE, m_routes / "Route.txt");
        const fs::path arrived = m_device / "SD CARD" / "ITN" / "Route.itn";
        EXPECT_TRUE(WaitUntil([&] { return fs::exists(arrived) && ReadFileBytes(arrived) == itinerary; }))
            << Shown(form);

        // While it runs, neither the setup nor the uninstaller (here waited for in place) changes anything.
        const auto before = fs::last_write_time(program);
        EXPECT_EQ(RunToEnd(SetupProgram, L"/S"), 2);
        EXPECT_EQ(RunToEnd(folder / L"uninstall.exe", L"/S _?=" + folder.wstring()), 2);
        Names withSettings = Installed;
        withSettings.insert(L"Kalmo.ini");
        EXPECT_EQ(FilesIn(folder), withSettings);
        EXPECT_EQ(fs::last_write_time(program), before);
        EXPECT_TRUE(EntryExists());
        Close(kalmo, form);
    }

    const std::string settings = ReadFileBytes(folder / "Kalmo.ini");
    EXPECT_THAT(settings, ::testing::HasSubstr("\r\nCB_DaveruroroPfad_Text=Eigene Dateien\r\n"));
    // An update over it keeps the settings, and so does the uninstall.
    ASSERT_EQ(RunToEnd(SetupProgram, L"/S"), 0);
    EXPECT_EQ(ReadFileBytes(folder / "Kalmo.ini"), settings);
    EXPECT_EQ(EntryText(L"InstallLocation"), folder.wstring());
    ASSERT_TRUE(Uninstall());
    EXPECT_EQ(FilesIn(folder), Names{L"Kalmo.ini"});
    EXPECT_EQ(ReadFileBytes(folder / "Kalmo.ini"), settings);
    EXPECT_FALSE(fs::exists(Shortcut()));
    fs::remove_all(folder);
}

// A folder chosen with /D= (blanks and all, as NSIS takes it: the last option, unquoted) is kept by a later
// setup without /D=, and the uninstaller removes it when nothing of the user's is left in it. A setup into
// yet another folder takes over the shortcut and the entry: the first folder's uninstaller then leaves both
// to it.
TEST_F(InstallerTest, AChosenFolderIsKeptByUpdatesAndRemovedWhenLeftEmpty) {
    const fs::path parent = m_work.Path() / L"Meine Programme";
    const fs::path folder = parent / L"Kalmo";
    ASSERT_EQ(RunToEnd(SetupProgram, L"/S /D=" + folder.wstring()), 0);
    EXPECT_EQ(FilesIn(folder), Installed);
    EXPECT_EQ(EntryText(L"InstallLocation"), folder.wstring());

    ASSERT_EQ(RunToEnd(SetupProgram, L"/S"), 0);
    EXPECT_FALSE(fs::exists(KnownFolder(FOLDERID_LocalAppData) / L"Programs" / L"Kalmo"));
    EXPECT_EQ(EntryText(L"InstallLocation"), folder.wstring());

    const fs::path other = parent / L"Kalmo für unterwegs";
    ASSERT_EQ(RunToEnd(SetupProgram, L"/S /D=" + other.wstring()), 0);
    EXPECT_EQ(FilesIn(other), Installed);
    EXPECT_EQ(EntryText(L"InstallLocation"), other.wstring());
    EXPECT_EQ(ShortcutTarget(Shortcut()), std::make_pair(other / L"Kalmo.exe", other));
    // The first folder's uninstaller, waited for in place (it cannot remove its own file then).
    ASSERT_EQ(RunToEnd(folder / L"uninstall.exe", L"/S _?=" + folder.wstring()), 0);
    EXPECT_EQ(FilesIn(folder), Names{L"uninstall.exe"});
    EXPECT_EQ(EntryText(L"InstallLocation"), other.wstring()) << "another install's entry";
    EXPECT_EQ(ShortcutTarget(Shortcut()), std::make_pair(other / L"Kalmo.exe", other)) << "its shortcut";
    fs::remove_all(folder);

    ASSERT_TRUE(Uninstall());
    EXPECT_FALSE(fs::exists(other));
    EXPECT_TRUE(fs::exists(parent)) << "only what the setup put there goes";
    EXPECT_FALSE(fs::exists(Shortcut()));
}

// A program file that another program holds open (it may write it, but not delete it) stays: the uninstall
// fails, and the uninstaller, the shortcut and the entry stay for another try, which then succeeds.
TEST_F(InstallerTest, AnUninstallThatCannotRemoveAProgramFailsAndKeepsTheEntry) {
    ASSERT_EQ(RunToEnd(SetupProgram, L"/S"), 0);
    const fs::path folder = KnownFolder(FOLDERID_LocalAppData) / L"Programs" / L"Kalmo";
    {
        const HANDLE held =
            ::CreateFileW((folder / L"kalmo-itn.exe").c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        EXPECT_EQ(RunToEnd(folder / L"uninstall.exe", L"/S _?=" + folder.wstring()), 2);
        ::CloseHandle(held);
    }
    EXPECT_TRUE(fs::exists(folder / L"kalmo-itn.exe"));
    EXPECT_TRUE(fs::exists(folder / L"uninstall.exe"));
    EXPECT_EQ(EntryText(L"InstallLocation"), folder.wstring());
    EXPECT_TRUE(fs::exists(Shortcut()));

    ASSERT_TRUE(Uninstall());
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(fs::exists(Shortcut()));
}

// Without its uninstaller an install could not be removed: a setup that cannot write it (here a folder holds
// its name) fails before it puts anything else there.
TEST_F(InstallerTest, ASetupThatCannotWriteItsUninstallerInstallsNothing) {
    const fs::path folder = KnownFolder(FOLDERID_LocalAppData) / L"Programs" / L"Kalmo";
    fs::create_directories(folder / L"uninstall.exe");
    EXPECT_EQ(RunToEnd(SetupProgram, L"/S"), 2);
    EXPECT_EQ(FilesIn(folder), Names{L"uninstall.exe"});
    EXPECT_FALSE(EntryExists());
    EXPECT_FALSE(fs::exists(Shortcut()));
    fs::remove_all(folder);
}

} // namespace
} // namespace kalmo::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kalmo_installer_tests [GoogleTest options] SETUP.EXE\n");
        return 2;
    }
    kalmo::test::SetupProgram = std::filesystem::absolute(argv[1]);
    kalmo::test::PrepareWindows();
    return RUN_ALL_TESTS();
}
