#pragma once

#include "window/FormDesign.h"
#include "window/FormFace.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kalmo {

class FileLists;
class FormStorage;
class IniFileStorage;
class RouteDelivery;
struct DeliveryEvent;

// The main window's behaviour, once for every face: its lifetime (FormCreate, FormShow, FormDestroy, the
// restart notice), the evaluation cycle, the delete command, the route folder field and the stored settings.
// It knows neither Qt nor Win32: it tells its face what to show and takes the user's input as calls. An error
// that escapes one of its handlers goes to the face's error window, and the program goes on. Carrying the
// routes is the delivery's (RouteDelivery): the window starts it, gives it its tick and shows what it
// reports.
//
// The settings storage belongs to the program entry, which reads it before the window is made and writes it
// after the window is gone:
//
//     IniFileStorage settings(ProgramFolder());
//     { Face window(settings); /* the face makes its FormLogic(*this, settings); message loop */ }
//     if (!settings.Write()) { /* settings.WriteError(): standard error, or a message box */ }
//
// A face calls FormDestroy before it is destroyed (in its destructor at the latest), while it can still
// answer the logic's calls.
class FormLogic {
public:
    // The route folder before anything is applied.
    static constexpr std::string_view DesignedFolder = FormDesign::DesignedFolder;
    // FormCreate: the delivery and its workers exist, not yet running. No call to the face.
    FormLogic(FormFace& face, IniFileStorage& settings);
    // Stops the workers if FormDestroy has not run; no call to the face, nothing stored.
    ~FormLogic();
    FormLogic(const FormLogic&) = delete;
    FormLogic& operator=(const FormLogic&) = delete;

    // The first show, before the window becomes visible: the stored placement, state and route folder are
    // applied (an unreadable settings file or a bad stored number is shown in the error window), then
    // FormShow hides the notice, starts the workers and the face's timer. Later calls do nothing.
    void Show();
    // The window is being closed by the user or the system: the settings are stored in memory.
    void CloseQuery();
    // Stores the settings if closing did not, stops the delivery. Runs once.
    void FormDestroy();
    // The session ends and the process may be ended as soon as the face returns: CloseQuery, FormDestroy, and
    // the settings file written now. Empty, or the message for a file that could not be written.
    std::string EndSession();

    // One tick of the 1000 ms timer.
    void Ti_AuswertungTimer();
    // The delete button.
    void Bt_ClrFilesClick();

    // The route folder, as bytes.
    const std::string& FolderText() const { return m_folder; }
    // Where the folder browser starts: the folder in the field if it exists; for an empty field the folder
    // last chosen in this run; otherwise the user's own folder (HomeFolder), or the root ("/", on Windows
    // "\") where that is missing too.
    std::string BrowseStartFolder() const;
    // A folder confirmed in the browser replaces the text (a cancelled browser makes no call).
    void FolderChosen(std::string folder);
    // A file or folder dropped on the field: a folder gives its own path, a file the path of its folder with
    // a closing separator.
    void PathDropped(std::string_view path);

    // The delivery with its workers, for tests; empty after FormDestroy.
    RouteDelivery* Delivery() const { return m_delivery.get(); }

private:
    void FormCreate();
    void FormShow();
    void CB_DaveruroroPfadChange();
    bool Storable(const std::string& folder);
    // Every change of the field's text raises its change event; setting the same text changes nothing.
    void SetFolderText(std::string text);
    void SetCaption(FormFace::Caption label, const std::string& text);
    void ShowDeliveryEvent(const DeliveryEvent& event);
    void ShowLastRoute();
    void StopDelivery();
    void StoreSettings();
    template <typename Handler> void Guarded(Handler&& handler);

    FormFace& m_face;
    IniFileStorage& m_settings;
    std::unique_ptr<FormStorage> m_formStorage;
    std::unique_ptr<FileLists> m_lists;
    std::unique_ptr<RouteDelivery> m_delivery;
    std::string m_folder{DesignedFolder};
    std::string m_lastChosen;
    // The captions as last set, so that an idle tick asks the face for nothing.
    std::string m_captions[3];
    std::string m_lastRouteToolTip;
    // "Letzte Route": the last file delivered, and those that wait for another try on the device served, with
    // why, the newest last.
    std::string m_lastDelivered;
    std::vector<std::pair<std::string, std::string>> m_waiting;
    bool m_folderPicked = false;
    bool m_shown = false;
    bool m_settingsStored = false;
    bool m_destroyed = false;
};

} // namespace kalmo
