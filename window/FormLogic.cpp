#include "window/FormLogic.h"

#include "delivery/RouteDelivery.h"
#include "platform/FileKind.h"
#include "platform/FileSystem.h"
#include "platform/HomeFolder.h"
#include "settings/IniFileStorage.h"
#include "window/FileLists.h"
#include "window/FolderMessages.h"
#include "window/FormStorage.h"

#include <exception>

namespace kalmo {

FormLogic::FormLogic(FormFace& face, IniFileStorage& settings)
    : m_face(face), m_settings(settings), m_formStorage(std::make_unique<FormStorage>(face, settings)),
      m_lists(std::make_unique<FileLists>(face)) {
    FormCreate();
}

FormLogic::~FormLogic() {
    if (!m_destroyed) {
        StopDelivery();
    }
}

void FormLogic::FormCreate() {
    m_delivery = std::make_unique<RouteDelivery>();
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
    std::vector<std::string> problems;
    const RouteLimits limits = m_formStorage->ReadRouteLimits(problems);
    for (const std::string& problem : problems) {
        m_face.ShowError(problem);
    }
    m_delivery->Start(m_folder, limits);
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
    StopDelivery();
}

void FormLogic::StopDelivery() {
    m_delivery->Stop();
    m_delivery.reset();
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
        if (!m_delivery) {
            return;
        }
        // One reading of the devices per tick, so the labels, the list and the upload agree with each other.
        const DeliveryTick tick = m_delivery->Tick();
        SetCaption(FormFace::Caption::DevicePath, tick.device.folder);
        SetCaption(FormFace::Caption::Connection, tick.device.connected ? "connected" : "not connected");
        m_lists->ShowDeviceFiles(tick.device);
        m_lists->ListRouteFiles(m_folder);
        // What waited failed on a device that is gone: the next device tries it at once.
        if (tick.device.link == nullptr) {
            m_waiting.clear();
        }
        for (const DeliveryEvent& event : tick.events) {
            ShowDeliveryEvent(event);
        }
        ShowLastRoute();
    });
}

void FormLogic::ShowDeliveryEvent(const DeliveryEvent& event) {
    using Kind = DeliveryEvent::Kind;
    if (event.kind != Kind::Message) {
        std::erase_if(m_waiting, [&event](const auto& waiting) { return waiting.first == event.target; });
    }
    switch (event.kind) {
    case Kind::Delivered:
        m_lastDelivered = event.target;
        break;
    case Kind::Failed:
    case Kind::Waiting:
        m_waiting.emplace_back(event.target, event.reason);
        break;
    case Kind::Refused:
    case Kind::Message:
        break;
    }
    if (!event.message.empty()) {
        m_face.ShowError(event.message);
    }
}

// "Letzte Route" names the last file delivered for as long as Kalmo runs; a failed one does not take its
// place but is named after it while it waits for another try, and its tooltip says why.
void FormLogic::ShowLastRoute() {
    std::string caption = m_lastDelivered;
    std::string toolTip;
    if (!m_waiting.empty()) {
        const std::string& failed = m_waiting.back().first;
        const std::string failure = "Übertragung fehlgeschlagen: " + failed;
        caption =
            m_lastDelivered.empty() || m_lastDelivered == failed ? failure : m_lastDelivered + "; " + failure;
        toolTip = "Wartet auf den nächsten Versuch:";
        for (const auto& [target, reason] : m_waiting) {
            toolTip += "\n" + target + (reason.empty() ? std::string() : " (" + reason + ")");
        }
    }
    SetCaption(FormFace::Caption::LastRoute, caption);
    if (toolTip != m_lastRouteToolTip) {
        m_lastRouteToolTip = toolTip;
        m_face.SetCaptionToolTip(FormFace::Caption::LastRoute, toolTip);
    }
}

void FormLogic::Bt_ClrFilesClick() {
    Guarded([this] {
        // The devices the entries were listed from are gone with the delivery.
        if (!m_delivery) {
            return;
        }
        // Room made on the device may be what a route that keeps failing was waiting for.
        if (m_lists->DeleteTicked()) {
            m_delivery->RetryNow();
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
