#pragma once

// DRAFT of the face-facing side of the window's logic: the calls a face makes. The implementation and the
// private side are to be written; names and meanings here are what the faces code against.

#include "window/FormFace.h"

#include <string>
#include <string_view>
#include <vector>

namespace kalmo {

// The main window's behaviour, once for every face: its lifetime (FormCreate, FormShow, FormDestroy, the
// restart notice), the evaluation cycle, the delete command and the stored settings. It knows neither Qt nor
// Win32: it tells its face what to show and takes the user's input as calls.
class FormLogic {
public:
    // Reads Kalmo.ini in settingsFolder into memory, then FormCreate: both workers exist, not yet running.
    FormLogic(FormFace& face, std::string settingsFolder);
    // FormDestroy if it has not run; then the settings file is written (a failure goes to ShowFinalError).
    ~FormLogic();

    // The first show, before the window becomes visible: the stored placement, state and route folder are
    // applied, then FormShow starts the workers and the face's timer. Later calls do nothing.
    void Show();
    // The window is being closed by the user or the system: the settings are stored in memory.
    void CloseQuery();
    // Stores the settings if closing did not, stops the workers. Runs once; the destructor runs it otherwise.
    void FormDestroy();

    // One tick of the 1000 ms timer.
    void Ti_AuswertungTimer();
    // The delete button.
    void Bt_ClrFilesClick();

    // The route folder, as bytes.
    const std::string& FolderText() const;
    // Where the folder browser starts.
    std::string BrowseStartFolder() const;
    // A folder confirmed in the browser replaces the text.
    void FolderChosen(std::string folder);
    // A file or folder dropped on the field: a folder gives its own path, a file the path of its folder with a
    // closing separator.
    void PathDropped(std::string path);
};

} // namespace kalmo
