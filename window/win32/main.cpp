// Kalmo: carries the route lists of a route planner to the navigator on an attached handheld (Windows).

#include "platform/ProgramFolder.h"
#include "settings/IniFileStorage.h"
#include "window/win32/ScreenText.h"
#include "window/win32/UDaveruroro.h"

#include <commctrl.h>
#include <exception>
#include <objbase.h>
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

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    RestrictLibrarySearch();
    // The folder browser is a part of the shell that needs COM on this thread.
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);

    int result = 0;
    try {
        // Read before the window is made, written after it is gone.
        kalmo::IniFileStorage settings(kalmo::ProgramFolder());
        bool written = false;
        {
            kalmo::TForm1 form(instance, settings);
            form.Show();
            result = RunMessageLoop(form);
            written = form.SessionEnded();
        }
        if (!written && !settings.Write()) {
            ShowFailure(settings.WriteError().c_str());
        }
    } catch (const std::exception& error) {
        ShowFailure(error.what());
        result = 1;
    }
    if (SUCCEEDED(com)) {
        ::CoUninitialize();
    }
    return result;
}
