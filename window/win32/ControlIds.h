#pragma once

// The control identifiers of the main window and its error window. The window's own tests, and the tests that
// drive the running program from another process, find the controls by them (GetDlgItem). The main window's
// controls have the design's order (FormDesign::Control), from IdDevicePathLabel on.
namespace kalmo::win32 {

// The main window's class name, as the form library names a form's window class after the form's class.
inline constexpr wchar_t FormClassName[] = L"TForm1";
inline constexpr wchar_t ErrorWindowClassName[] = L"TKalmoErrorWindow";

enum ControlId : int {
    IdDevicePathLabel = 100, // Lbl_TomTomTPfad
    IdConnectionLabel,       // Lbl_PDAConnect
    IdLabel3,
    IdLabel4,
    IdLabel5,
    IdNotice, // Lbl_DirChange
    IdLabel7,
    IdLastRouteLabel, // Lbl_LastRoute
    IdLabel9,
    IdLabel10,
    IdFolderEdit,   // CB_DaveruroroPfad
    IdDeviceList,   // PDAFileCLB
    IdPcList,       // PCFilesCLB
    IdDeleteButton, // Bt_ClrFiles
    // The button at the right end of the folder field.
    IdFolderButton,
    // The error window's text and its button.
    IdErrorText,
    IdErrorIcon,
};

} // namespace kalmo::win32
