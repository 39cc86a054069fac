#include "delivery/RouteDelivery.h"

#include "conversion/RouteKinds.h"
#include "delivery/DeviceLinks.h"
#include "intake/TFileChangeThread.h"
#include "platform/FileSystem.h"
#include "platform/SystemError.h"

#include <exception>

namespace kalmo {

RouteDelivery::RouteDelivery()
    : m_watcher(std::make_unique<TFileChangeThread>(IsRouteFile)), m_devices(MakeDeviceLinks()) {}

RouteDelivery::~RouteDelivery() {
    Stop();
}

void RouteDelivery::Start(const std::string& routeFolder, const RouteLimits& limits) {
    m_upload.SetLimits(limits);
    m_watcher->SetWatchPath(routeFolder);
    for (const std::unique_ptr<DeviceLink>& device : m_devices.All()) {
        device->Start();
    }
    m_watcher->Start();
}

void RouteDelivery::Stop() {
    if (m_stopped) {
        return;
    }
    m_stopped = true;
    for (const std::unique_ptr<DeviceLink>& device : m_devices.All()) {
        device->Stop();
    }
    // The watcher may sit in its change read, which only cancelling ends.
    m_watcher->Terminate();
    m_watcher->CloseDirHandle();
    m_watcher->WaitFor();
}

DeliveryTick RouteDelivery::Tick() {
    DeliveryTick tick;
    tick.device = m_devices.Read();
    for (const std::unique_ptr<DeviceLink>& device : m_devices.All()) {
        DeviceLink::News news = device->TakeNews();
        for (std::string& message : news.messages) {
            tick.events.push_back(Message(std::move(message)));
        }
        // Room made on the device may be what a route that keeps failing was waiting for.
        if (news.deleted) {
            m_upload.RetryNow();
        }
    }
    TellRouteFolderState(tick.events);
    if (tick.device.link == nullptr) {
        // The device list is empty while no device is there: each device's list is wanted afresh.
        m_devices.AskForFiles();
    }
    try {
        m_upload.UploadNextRoute(*m_watcher, tick.device, tick.events);
    } catch (const std::exception& error) {
        // Memory running out, say: the route file is lost to the queue, and the next tick goes on.
        tick.events.push_back(Message(error.what()));
    }
    return tick;
}

// Route files written into a folder that is not watched would never arrive: while the watcher waits for its
// folder, the user hears of it once (again each time the folder goes anew).
void RouteDelivery::TellRouteFolderState(std::vector<DeliveryEvent>& events) {
    using State = TFileChangeThread::FolderState;
    const State state = m_watcher->State();
    if (state == State::Watching) {
        m_folderStateTold = false;
        return;
    }
    if (m_folderStateTold || (state != State::Missing && state != State::Unwatchable)) {
        return;
    }
    m_folderStateTold = true;
    // The folder as the user can find it: a relative one ("Eigene Dateien") names nothing outside Kalmo.
    const std::string folder = AbsolutePath(m_watcher->WatchPath());
    if (state == State::Missing) {
        events.push_back(
            Message("Den Ordner \"" + folder +
                    "\" für die Weglisten gibt es nicht. Kalmo überwacht ihn, sobald es ihn gibt."));
    } else {
        events.push_back(
            Message("Der Ordner \"" + folder + "\" für die Weglisten kann nicht überwacht werden (" +
                    SystemErrorText(m_watcher->OpenError()) + "). Kalmo versucht es jede Sekunde wieder."));
    }
}

} // namespace kalmo
