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
    // The folder browser is a part of the shell that needs COM on this thread.
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);

    int result = 0;
    try {
        // Read before the window is made, written after it is gone.
        kalmo::IniFileStorage settings(kalmo::ProgramFolder());
        {
            kalmo::TForm1 form(instance, settings);
            form.Show();
            result = RunMessageLoop(form);
        }
        if (!settings.Write()) {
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
