#pragma once

#include "conversion/RouteLimits.h"
#include "delivery/DeliveryReport.h"
#include "platform/FileKind.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kalmo {

class TFileChangeThread;
class TThreadStringList;

// The oldest queued route file, converted into what the device reads and written there, at most one per tick.
//
// A failed write is told as failed and queues the route file again, so the next tick tries once more. A route
// file whose write fails three times in a row while the device stays attached is reported once in the error
// window and then tried at growing intervals (5 ticks, doubling up to one a minute) instead of every tick: a
// device that refuses it is not asked once a second for ever, and a full card still gets its route once room
// is made. It is tried at once when the device is attached again or shows another folder, after a deletion on
// the device (RetryNow), and when the route file changes (the watcher queues it again, and the count starts
// afresh). Failures while the device goes away do not count.
//
// A route file that cannot be read for a reason that passes (another program holds it: a sharing violation on
// Windows, a lease on Linux) waits the same way, told once; for any other reason it is told and dropped. One
// that holds no way point is told once for each version of the file.
//
// A device that writes on a thread of its own (a drive) is asked for the result on the ticks that follow;
// meanwhile no other route file goes to it.
class RouteUpload {
public:
    static constexpr int FailuresBeforeReport = 3;
    // Ticks before the first retry after the report; each failed retry doubles it, up to the longest.
    static constexpr int FirstRetryTicks = 5;
    static constexpr int LongestRetryTicks = 60;

    // The points a navigator takes in one route file of another kind than route lists: more are split into
    // parts, and a path is reduced to them. Route lists are written as they always have been.
    void SetLimits(const RouteLimits& limits) { m_limits = limits; }

    // Takes the results of writes that ended, then at most one route file when a device with a route folder
    // is connected and not writing: a queued one, else one whose retry is due. What happened is appended to
    // events.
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
    // A file the device is to get: its name in the device's folder, the path the user reads, its bytes.
    struct Item {
        std::string name;
        std::string target;
        std::vector<std::string> pieces;
    };
    // A route file taken for the device, from its conversion to the end of its writes: one file per route
    // of the file and part of a route.
    struct Upload {
        std::string path;
        bool isRetry = false;
        Retry retried;
        DeviceLink* link = nullptr;
        std::string folder;
        std::uint64_t attachedPasses = 0; // the device's count when the route file was taken
        std::vector<Item> items;
        std::size_t next = 0;    // the item being written
        std::size_t leftOut = 0; // way points of a route list the format could not hold
    };
    enum class Taken { Writing, Done, ReadLater };

    // Converts the route file and hands its first file to the device; Writing when the device writes it now.
    Taken Begin(Upload& upload, const DeviceReading& device, std::vector<DeliveryEvent>& events);
    // The result of the item being written; true when the next one is being written now.
    bool Written(Upload& upload, const DeviceLink::WriteResult& result, TThreadStringList* queue,
                 std::vector<DeliveryEvent>& events);
    void Failed(const Upload& upload, const std::string& target, const std::string& reason,
                TThreadStringList* queue, std::vector<DeliveryEvent>& events);
    void TakeEndedWrites(TThreadStringList* queue, std::vector<DeliveryEvent>& events);

    // By route file path, the failures in a row while the device stayed attached, until reported.
    std::unordered_map<std::string, Failures> m_failures;
    // The route files waiting for their retry (reported, or not readable for the moment), in that order.
    std::vector<Retry> m_retries;
    // The route files that could not be read for the moment and were told so: told once until read.
    std::unordered_set<std::string> m_toldUnreadable;
    // The version of each route file told to hold no way point.
    std::unordered_map<std::string, FileStamp> m_toldEmpty;
    // The writes going on, at most one per device.
    std::vector<Upload> m_writing;
    // The device and folder of the last tick that saw one: another one (or one again) makes every retry due.
    const DeviceLink* m_device = nullptr;
    std::string m_devicePath;
    std::uint64_t m_deviceAttachments = 0;
    RouteLimits m_limits;
};

} // namespace kalmo
