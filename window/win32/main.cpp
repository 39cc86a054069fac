// Kalmo: carries the route lists of a route planner to the navigator on an attached handheld (Windows).

#include "platform/FileSystem.h"
#include "platform/ProgramFolder.h"
#include "settings/IniFileStorage.h"
#include "window/win32/ScreenText.h"
#include "window/win32/SingleInstance.h"
#include "window/win32/UDaveruroro.h"

#include <commctrl.h>
#include <exception>
#include <objbase.h>
#include <string>
#include <windows.h>

namespace {

void ShowFailure(const char* message) {
    ::MessageBoxW(nullptr, kalmo::win32::ToScreenText(message).c_str(), L"Kalmo", MB_OK | MB_ICONERROR);
}

// RAPI.DLL is looked for beside the program, then in the system's folder, and nowhere else: not in the
// current folder, where anyone who can write there could plant one, nor along PATH.
void RestrictLibrarySearch() {
    ::SetDllDirectoryW(L"");
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    // Windows 8 and later, Windows 7 with its update; older systems keep the search without the current
    // folder.
    const auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFn>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
    if (setDefault != nullptr) {
        setDefault(LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    }
}

int RunMessageLoop(kalmo::TForm1& form) {
    MSG msg = {};
    BOOL got = FALSE;
    while ((got = ::GetMessageW(&msg, nullptr, 0, 0)) > 0) {
        if (!form.TranslateDialogMessage(msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    return got < 0 ? 1 : static_cast<int>(msg.wParam);
}

int Run(HINSTANCE instance) {
    // Before anything is read or started: a second Kalmo with this settings file brings the first one's
    // window to the front and ends, having written nothing.
    const std::string settingsFile = kalmo::JoinPath(kalmo::ProgramFolder(), kalmo::IniFileStorage::FileName);
    kalmo::win32::SingleInstance single(settingsFile);
    switch (single.Claim()) {
    case kalmo::win32::SingleInstance::Start::First:
        break;
    case kalmo::win32::SingleInstance::Start::Activated:
        return 0;
    case kalmo::win32::SingleInstance::Start::NoAnswer:
        ShowFailure(("Ein anderes Kalmo arbeitet schon mit der Einstellungsdatei " + settingsFile +
                     " und antwortet nicht; dieser Start endet.")
                        .c_str());
        return 1;
    }
    // Read before the window is made, written after it is gone; the settings file stays claimed until then.
    kalmo::IniFileStorage settings(kalmo::ProgramFolder());
    bool written = false;
    int result = 0;
    {
        kalmo::TForm1 form(instance, settings);
        form.MarkAs(single.WindowMark());
        form.Show();
        result = RunMessageLoop(form);
        written = form.SessionEnded();
    }
    if (!written && !settings.Write()) {
        ShowFailure(settings.WriteError().c_str());
    }
    return result;
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    RestrictLibrarySearch();
    // The folder browser is a part of the shell that needs COM on this thread.
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);

    int result = 0;
    try {
        result = Run(instance);
    } catch (const std::exception& error) {
        ShowFailure(error.what());
        result = 1;
    }
    if (SUCCEEDED(com)) {
        ::CoUninitialize();
    }
    return result;
}
