#include "window/FormLogic.h"

#include "device/RApi.h"
#include "device/TDriveMonitor.h"
#include "device/TPDAConnectThread.h"
#include "intake/TFileChangeThread.h"
#include "platform/FileKind.h"
#include "platform/FileSystem.h"
#include "platform/HomeFolder.h"
#include "platform/SystemError.h"
#include "settings/IniFileStorage.h"
#include "window/DeviceChoice.h"
#include "window/FileLists.h"
#include "window/FolderMessages.h"
#include "window/FormStorage.h"
#include "window/RouteUpload.h"

#include <exception>

namespace kalmo {

FormLogic::FormLogic(FormFace& face, IniFileStorage& settings)
    : m_face(face), m_settings(settings), m_formStorage(std::make_unique<FormStorage>(face, settings)),
      m_lists(std::make_unique<FileLists>(face)), m_upload(std::make_unique<RouteUpload>(face)) {
    FormCreate();
}

FormLogic::~FormLogic() {
    if (!m_destroyed) {
        StopWorkers();
    }
}

void FormLogic::FormCreate() {
    m_pdaThread = std::make_unique<TPDAConnectThread>();
    m_fileThread = std::make_unique<TFileChangeThread>();
    m_driveThread = std::make_unique<TDriveMonitor>();
    m_devices = std::make_unique<DeviceChoice>(*m_pdaThread, *m_driveThread);
}

template <typename Handler> void FormLogic::Guarded(Handler&& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        m_face.ShowError(error.what());
    } catch (...) {
        m_face.ShowError("Unbekannter Fehler");
    }
}

void FormLogic::Show() {
    // Restoring a minimised window shows it again; the workers start and the timer is enabled only once, and
    // never once they are gone.
    if (m_shown || m_destroyed) {
        return;
    }
    m_shown = true;
    m_settingsStored = false;
    if (!m_settings.ReadError().empty()) {
        m_face.ShowError(m_settings.ReadError());
    }
    Guarded([this] {
        if (std::optional<std::string> folder = m_formStorage->RestoreFormPlacement()) {
            SetFolderText(std::move(*folder));
        }
    });
    FormShow();
}

void FormLogic::FormShow() {
    m_face.SetNoticeVisible(false);
    m_fileThread->SetWatchPath(m_folder);
    m_pdaThread->Start();
    m_fileThread->Start();
    m_driveThread->Start();
    m_face.StartTimer();
}

void FormLogic::CloseQuery() {
    StoreSettings();
}

void FormLogic::StoreSettings() {
    Guarded([this] {
        m_formStorage->SaveFormPlacement(m_folder, m_folderPicked);
        m_settingsStored = true;
    });
}

void FormLogic::FormDestroy() {
    if (m_destroyed) {
        return;
    }
    m_destroyed = true;
    if (!m_settingsStored) {
        StoreSettings();
    }
    StopWorkers();
}

void FormLogic::StopWorkers() {
    try {
        CeRapiUninit();
    } catch (...) {
        // Ending a connection that may not exist: nothing to tell anyone.
    }
    // The monitor first: its wait lasts until its loop notices the stop request. The watcher may sit in its
    // change read, which only cancelling ends.
    m_pdaThread->Terminate();
    m_pdaThread->WaitFor();
    m_pdaThread.reset();
    m_fileThread->Terminate();
    m_fileThread->CloseDirHandle();
    m_fileThread->WaitFor();
    m_fileThread.reset();
    m_devices.reset();
    m_driveThread->Terminate();
    m_driveThread->WaitFor();
    m_driveThread.reset();
}

std::string FormLogic::EndSession() {
    CloseQuery();
    FormDestroy();
    return m_settings.Write() ? std::string() : m_settings.WriteError();
}

void FormLogic::SetCaption(FormFace::Caption label, const std::string& text) {
    std::string& shown = m_captions[static_cast<int>(label)];
    if (shown != text) {
        shown = text;
        m_face.SetCaption(label, text);
    }
}

// The watcher is not handed the field's text on each tick: it forms the paths it queues from the folder it
// opened, so that a route list from that folder is never uploaded under the name of a folder picked since.
void FormLogic::Ti_AuswertungTimer() {
    Guarded([this] {
        if (!m_pdaThread || !m_fileThread || !m_devices) {
            return;
        }
        // One reading of the devices per tick, so the labels, the list and the upload agree with each other.
        const DeviceReading device = m_devices->Read();
        SetCaption(FormFace::Caption::DevicePath, device.folder);
        SetCaption(FormFace::Caption::Connection, device.connected ? "connected" : "not connected");
        // The monitor goes on trying to load the library every second; the user hears of it once.
        if (!m_only32BitTold && RapiOnly32Bit()) {
            m_only32BitTold = true;
            m_face.ShowError(Only32BitLibraryMessage);
        }
        TellRouteFolderState();
        m_lists->ShowDeviceFiles(device, *m_devices);
        m_lists->ListRouteFiles(m_folder);
        m_upload->UploadNextRoute(*m_fileThread, device);
    });
}

// Route lists written into a folder that is not watched would never arrive: while the watcher waits for its
// folder, the user hears of it once (again each time the folder goes anew).
void FormLogic::TellRouteFolderState() {
    using State = TFileChangeThread::FolderState;
    const State state = m_fileThread->State();
    if (state == State::Watching) {
        m_folderStateTold = false;
        return;
    }
    if (m_folderStateTold || (state != State::Missing && state != State::Unwatchable)) {
        return;
    }
    m_folderStateTold = true;
    const std::string folder = m_fileThread->WatchPath();
    if (state == State::Missing) {
        m_face.ShowError("Den Ordner \"" + folder +
                         "\" für die Weglisten gibt es nicht. Kalmo überwacht ihn, sobald es ihn gibt.");
    } else {
        m_face.ShowError("Der Ordner \"" + folder + "\" für die Weglisten kann nicht überwacht werden (" +
                         SystemErrorText(m_fileThread->OpenError()) +
                         "). Kalmo versucht es jede Sekunde wieder.");
    }
}

void FormLogic::Bt_ClrFilesClick() {
    Guarded([this] {
        // The devices the entries were listed from are gone with the workers.
        if (!m_devices) {
            return;
        }
        // Room made on the device may be what a route that keeps failing was waiting for.
        if (m_lists->DeleteTicked()) {
            m_upload->RetryNow();
        }
    });
}

std::string FormLogic::BrowseStartFolder() const {
    if (m_folder.empty() && !m_lastChosen.empty()) {
        return m_lastChosen;
    }
    if (!m_folder.empty() && KindOf(m_folder) == FileKind::Folder) {
        return m_folder;
    }
    // The first start's "Eigene Dateien" is rarely there: the user's own folder is nearer to the planner's
    // folder than the root.
    if (std::string home = HomeFolder(); !home.empty() && KindOf(home) == FileKind::Folder) {
        return home;
    }
    return std::string(1, PathSeparator);
}

// Kalmo.ini holds a value on one line: a folder whose name holds a line break would come back from it at the
// next start as another folder, so it is refused here rather than stored damaged.
bool FormLogic::Storable(const std::string& folder) {
    if (folder.find_first_of("\r\n") == std::string::npos) {
        return true;
    }
    m_face.ShowError(FolderMessages::NameHoldsLineBreak(folder));
    return false;
}

void FormLogic::FolderChosen(std::string folder) {
    if (folder.empty() || !Storable(folder)) {
        return;
    }
    m_lastChosen = folder;
    m_folderPicked = true;
    SetFolderText(std::move(folder));
}

void FormLogic::PathDropped(std::string_view path) {
    if (path.empty()) {
        return;
    }
    std::string text(path);
    if (KindOf(text) == FileKind::Folder) {
        // "/srv/touren/" is the folder "/srv/touren"; a root ("/", "C:\\") keeps its separator.
        const auto isRoot = [&text] { return text.size() == 1 || (text.size() == 3 && text[1] == ':'); };
        while (!text.empty() && !isRoot() && BaseNameStart(text) == text.size() && text.back() != ':') {
            text.pop_back();
        }
    } else {
        text.resize(BaseNameStart(text));
    }
    if (!Storable(text)) {
        return;
    }
    m_folderPicked = true;
    SetFolderText(std::move(text));
}

void FormLogic::SetFolderText(std::string text) {
    if (text == m_folder) {
        return;
    }
    m_folder = std::move(text);
    m_face.ShowFolder(m_folder);
    CB_DaveruroroPfadChange();
}

void FormLogic::CB_DaveruroroPfadChange() {
    m_face.SetNoticeVisible(true);
}

} // namespace kalmo
