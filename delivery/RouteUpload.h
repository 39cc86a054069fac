#pragma once

#include "delivery/DeliveryReport.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace kalmo {

class TFileChangeThread;
class TThreadStringList;

// The oldest queued route file, converted into what the device reads and written there, once per tick.
//
// A failed write is told as failed and queues the route file again, so the next tick tries once more. A route
// file whose write fails three times in a row while the device stays attached is reported once in the error
// window and then tried at growing intervals (5 ticks, doubling up to one a minute) instead of every tick: a
// device that refuses it is not asked once a second for ever, and a full card still gets its route once room
// is made. It is tried at once when the device is attached again or shows another folder, after a deletion on
// the device through the window (RetryNow), and when the route file changes (the watcher queues it again, and
// the count starts afresh). Failures while the device goes away do not count.
class RouteUpload {
public:
    static constexpr int FailuresBeforeReport = 3;
    // Ticks before the first retry after the report; each failed retry doubles it, up to the longest.
    static constexpr int FirstRetryTicks = 5;
    static constexpr int LongestRetryTicks = 60;

    // Takes at most one route file when a device with a route folder is connected: a queued one, else one
    // whose retry is due. What happened is appended to events.
    void UploadNextRoute(TFileChangeThread& watcher, const DeviceReading& device,
                         std::vector<DeliveryEvent>& events);
    // The route files waiting for their retry are tried from the next tick on.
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

    // Converts and writes; false when writing failed and may succeed later, with target and reason set.
    bool Upload(const std::string& path, const DeviceReading& device, std::string& target,
                std::string& reason, std::vector<DeliveryEvent>& events);
    void Failed(const std::string& path, const DeviceLink& device, const std::string& target,
                const std::string& reason, TThreadStringList& queue, std::uint64_t attachedPasses,
                std::vector<DeliveryEvent>& events);

    // By route file path, the failures in a row while the device stayed attached, until reported.
    std::unordered_map<std::string, Failures> m_failures;
    // The reported route files, in the order of their reports.
    std::vector<Retry> m_retries;
    // The device and folder of the last tick that saw one: another one (or one again) makes every retry due.
    const DeviceLink* m_device = nullptr;
    std::string m_devicePath;
};

} // namespace kalmo
