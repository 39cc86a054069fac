#pragma once

#include "delivery/DeliveryReport.h"
#include "delivery/DeviceChoice.h"
#include "delivery/RouteUpload.h"

#include <memory>
#include <string>
#include <vector>

namespace kalmo {

class TFileChangeThread;

// Carries route files from the route folder to the devices: it owns the route folder's watcher, the devices
// (DeviceLinks, the handheld first) and the upload with its retries. Its owner starts it once with the route
// folder, gives it its tick once a second and stops it once; each tick reads the devices, takes at most one
// route file to the device served, and reports what happened as values for the window to show. It knows no
// window: everything runs on the thread that calls it, and its workers never call back.
class RouteDelivery {
public:
    // The watcher and the devices exist, not yet running.
    RouteDelivery();
    // Stops them if Stop has not.
    ~RouteDelivery();
    RouteDelivery(const RouteDelivery&) = delete;
    RouteDelivery& operator=(const RouteDelivery&) = delete;

    // Hands the route folder to the watcher, which watches it for the rest of the run, and starts the
    // devices' workers, then the watcher. limits: what the navigators take in one route.
    void Start(const std::string& routeFolder, const RouteLimits& limits = {});
    // Ends the devices' connections and their workers, then the watcher, and waits for them. Runs once.
    void Stop();

    // One tick: the device served, what the devices and the route folder have to tell, and what became of the
    // route file taken, if any.
    DeliveryTick Tick();
    // A file on the device was deleted: the route files waiting for their retry are tried from the next tick.
    void RetryNow() { m_upload.RetryNow(); }

    // The devices in the order they are served, and the route folder's watcher: for tests and diagnostics.
    const DeviceChoice::Links& Devices() const { return m_devices.All(); }
    TFileChangeThread& Watcher() { return *m_watcher; }

private:
    void TellRouteFolderState(std::vector<DeliveryEvent>& events);

    std::unique_ptr<TFileChangeThread> m_watcher;
    DeviceChoice m_devices;
    RouteUpload m_upload;
    bool m_folderStateTold = false;
    bool m_stopped = false;
};

} // namespace kalmo
