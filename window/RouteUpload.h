#pragma once

#include "window/DeviceLink.h"
#include "window/FormFace.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace kalmo {

class TFileChangeThread;
class TThreadStringList;

// Step 6 of the evaluation cycle: the oldest queued route list, converted and written to the handheld.
//
// A failed write shows "Übertragung fehlgeschlagen: <target>" and queues the route list again, so the next
// tick tries once more. A route list whose write fails three times in a row while the handheld stays attached
// is reported once in the error window and then tried at growing intervals (5 ticks, doubling up to one a
// minute) instead of every tick: a handheld that refuses it is not asked once a second for ever, and a full
// card still gets its itinerary once room is made. It is tried at once when the handheld is attached again or
// shows another itinerary folder, after a deletion on the handheld through the window (RetryNow), and when
// its route list changes (the watcher queues it again, and the count starts afresh). Failures while the
// handheld goes away do not count.
class RouteUpload {
public:
    static constexpr int FailuresBeforeReport = 3;
    // Ticks before the first retry after the report; each failed retry doubles it, up to the longest.
    static constexpr int FirstRetryTicks = 5;
    static constexpr int LongestRetryTicks = 60;

    explicit RouteUpload(FormFace& face) : m_face(face) {}

    // Takes at most one route list when a device with a route folder is connected: a queued one, else one
    // whose retry is due. An error for the error window is thrown.
    void UploadNextRoute(TFileChangeThread& watcher, const DeviceReading& device);
    // The route lists waiting for their retry are tried from the next tick on.
    void RetryNow();

private:
    struct Failures {
        int count = 0;
        std::uint64_t attachedPasses = 0; // the monitor's count at the last failure
    };
    struct Retry {
        std::string path;
        int interval = FirstRetryTicks;
        int ticksLeft = FirstRetryTicks;
    };

    // Converts and writes; true when the file is on the device (or nothing was to be written).
    bool Upload(const std::string& path, const DeviceReading& device, std::string& target,
                std::string& reason);
    void Failed(const std::string& path, const DeviceLink& device, const std::string& target,
                const std::string& reason, TThreadStringList& queue, std::uint64_t attachedPasses);

    FormFace& m_face;
    // By route list path, the failures in a row while the handheld stayed attached, until reported.
    std::unordered_map<std::string, Failures> m_failures;
    // The reported route lists, in the order of their reports.
    std::vector<Retry> m_retries;
    // The device and folder of the last tick that saw one: another one (or one again) makes every retry due.
    const DeviceLink* m_device = nullptr;
    std::string m_devicePath;
};

} // namespace kalmo
