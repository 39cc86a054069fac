#include "delivery/RouteUpload.h"

#include "conversion/ItineraryName.h"
#include "conversion/PieceFiles.h"
#include "conversion/RouteKinds.h"
#include "conversion/RouteSource.h"
#include "intake/TFileChangeThread.h"
#include "platform/FileKind.h"
#include "platform/WideText.h"

#include <algorithm>
#include <cerrno>
#include <memory>

namespace kalmo {
namespace {

// The program named in a GPX file that Kalmo writes to a navigator.
constexpr std::string_view Creator = "Kalmo";

DeliveryEvent Told(DeliveryEvent::Kind kind, std::string target, std::string message) {
    return {kind, std::move(target), std::move(message)};
}

// "Die Reiseroute ... kann auf dem Pocket PC nicht angelegt werden: ...", for a name the device refuses.
DeliveryEvent NameRefused(const DeviceLink& device, const std::string& target) {
    return Told(DeliveryEvent::Kind::Refused, target,
                "Die Reiseroute " + target + " kann auf " + std::string(device.Called().dative) +
                    " nicht angelegt werden: der Name ist dort nicht erlaubt.");
}

} // namespace

void RouteUpload::RetryNow() {
    for (Retry& retry : m_retries) {
        retry.ticksLeft = 0;
        retry.interval = FirstRetryTicks;
    }
}

void RouteUpload::UploadNextRoute(TFileChangeThread& watcher, const DeviceReading& device,
                                  std::vector<DeliveryEvent>& events) {
    if (device.link == nullptr || device.folder.empty() || !device.connected) {
        // What failed before the device went away failed for that reason. The reported route files wait for
        // the next device.
        m_failures.clear();
        m_device = nullptr;
        m_devicePath.clear();
        return;
    }
    if (device.link != m_device || device.folder != m_devicePath) {
        // Attached again, another card, another device: what waits for a retry is tried at once.
        m_device = device.link;
        m_devicePath = device.folder;
        m_failures.clear();
        RetryNow();
    }
    for (Retry& retry : m_retries) {
        --retry.ticksLeft;
    }
    const std::shared_ptr<TThreadStringList> queue = watcher.RouteQueue();
    if (!queue) {
        return;
    }
    std::string path;
    Retry retried;
    bool isRetry = false;
    if (queue->Count() > 0) {
        // Only this thread takes entries out and the watcher only appends, so entry 0 stays put in between.
        path = queue->Get(0);
        queue->Delete(0);
        // A route file queued anew has changed: whatever failed before, it starts afresh.
        std::erase_if(m_retries, [&path](const Retry& retry) { return retry.path == path; });
    } else {
        const auto due = std::find_if(m_retries.begin(), m_retries.end(),
                                      [](const Retry& retry) { return retry.ticksLeft <= 0; });
        if (due == m_retries.end()) {
            return;
        }
        retried = std::move(*due);
        m_retries.erase(due);
        path = retried.path;
        isRetry = true;
    }

    std::string target;
    std::string reason;
    const std::uint64_t attachedPasses = device.link->AttachedPasses();
    if (Upload(path, device, target, reason, events)) {
        m_failures.erase(path);
        return;
    }
    if (isRetry) {
        // Reported already: tried again later, each time a while later than the last.
        events.push_back(Told(DeliveryEvent::Kind::Failed, target, {}));
        retried.interval = std::min(retried.interval * 2, LongestRetryTicks);
        retried.ticksLeft = retried.interval;
        m_retries.push_back(std::move(retried));
        return;
    }
    Failed(path, *device.link, target, reason, *queue, attachedPasses, events);
}

bool RouteUpload::Upload(const std::string& path, const DeviceReading& device, std::string& target,
                         std::string& reason, std::vector<DeliveryEvent>& events) {
    // A queued path whose file has gone is dropped without a word.
    if (KindOf(path) != FileKind::RegularFile) {
        return true;
    }
    const RouteKind* kind = RouteKindOf(path);
    const std::unique_ptr<RouteReader> reader = (kind != nullptr ? *kind : RouteListKind()).makeReader(1);
    const std::unique_ptr<WayPointFormat> format =
        MakeWayPointFormat(device.format, std::nullopt, std::string(Creator));
    // The file is read in pieces, and a route list ends at its first byte 0, so memory follows what is
    // written, not the file.
    PieceFiles files(*format, NarrowToUtf8(RouteListStem(path)));
    if (!ReadRouteFile(path, *reader, *format, files)) {
        events.push_back(Told(DeliveryEvent::Kind::Message, {}, CannotOpenMessage(path, errno)));
        return true;
    }
    if (files.Files().empty()) {
        return true;
    }
    const PieceFiles::File& file = files.Files().front();
    const std::string name = RouteListStem(path) + std::string(ExtensionOf(device.format));
    target = device.link->PathOf(device.folder, name);
    // A GPX route holds no point off the globe: the user hears of the points it lacks, once it is written
    // (or that nothing is written when none is left).
    const auto tellLeftOut = [&](bool written) {
        if (file.leftOut > 0) {
            events.push_back(Told(
                DeliveryEvent::Kind::Message, {},
                "Die Wegliste " + path + " hat " + std::to_string(file.leftOut) +
                    (file.leftOut == 1 ? " Wegpunkt" : " Wegpunkte") +
                    " außerhalb von ±90° Breite und ±180° Länge, die eine GPX-Route nicht aufnehmen kann; " +
                    (written ? "sie fehlen in " + target + "." : "es wird keine Route geschrieben.")));
        }
    };
    if (file.pieces.empty()) {
        tellLeftOut(false);
        return true;
    }
    // Trying again would fail again, every second: the user has to rename the route file.
    if (!device.link->Accepts(device.folder, name)) {
        events.push_back(NameRefused(*device.link, target));
        return true;
    }
    const DeviceLink::WriteResult result = device.link->Write(device.folder, name, file.pieces);
    switch (result.status) {
    case DeviceLink::WriteResult::Status::Written:
        events.push_back(Told(DeliveryEvent::Kind::Delivered, target, {}));
        tellLeftOut(true);
        return true;
    case DeviceLink::WriteResult::Status::NameRefused:
        events.push_back(NameRefused(*device.link, target));
        return true;
    case DeviceLink::WriteResult::Status::Failed:
        break;
    }
    reason = result.reason;
    return false;
}

void RouteUpload::Failed(const std::string& path, const DeviceLink& device, const std::string& target,
                         const std::string& reason, TThreadStringList& queue, std::uint64_t attachedPasses,
                         std::vector<DeliveryEvent>& events) {
    // A failure counts once the monitor has found the device attached in a whole pass since the one before: a
    // device that is going away fails every write until the monitor notices, and then the count starts
    // afresh.
    Failures& failures = m_failures[path];
    if (failures.count == 0 || attachedPasses > failures.attachedPasses) {
        ++failures.count;
    }
    failures.attachedPasses = attachedPasses;
    if (failures.count >= FailuresBeforeReport) {
        m_failures.erase(path);
        m_retries.push_back({path});
        const DeviceLink::Words& called = device.Called();
        events.push_back(
            Told(DeliveryEvent::Kind::Waiting, target,
                 "Die Reiseroute " + target + " lässt sich nicht auf " + std::string(called.accusative) +
                     " übertragen (" + std::to_string(FailuresBeforeReport) + " Versuche): " + reason +
                     " Kalmo versucht es in wachsenden Abständen weiter, höchstens einmal in der "
                     "Minute, und sofort, wenn " +
                     std::string(called.nominative) +
                     " wieder verbunden, auf ihm eine Datei gelöscht oder die Wegliste geändert wird."));
        return;
    }
    events.push_back(Told(DeliveryEvent::Kind::Failed, target, {}));
    // Queued again, behind the files already waiting, so that a later tick tries once more. The watcher may
    // queue the same path meanwhile: it waits once all the same.
    queue.AddIfAbsent(path);
}

} // namespace kalmo
