#include "delivery/RouteUpload.h"

#include "conversion/ItineraryName.h"
#include "conversion/PieceFiles.h"
#include "conversion/RouteFileNames.h"
#include "conversion/RouteKinds.h"
#include "conversion/RouteSource.h"
#include "intake/TFileChangeThread.h"
#include "platform/SystemError.h"
#include "platform/TextCompare.h"
#include "platform/WideText.h"

#include <algorithm>
#include <cerrno>
#include <memory>

namespace kalmo {
namespace {

// The program named in a GPX file that Kalmo writes to a navigator.
constexpr std::string_view Creator = "Kalmo";

DeliveryEvent Told(DeliveryEvent::Kind kind, std::string target, std::string message) {
    return {kind, std::move(target), {}, std::move(message)};
}

DeliveryEvent Failure(DeliveryEvent::Kind kind, std::string target, std::string reason,
                      std::string message = {}) {
    return {kind, std::move(target), std::move(reason), std::move(message)};
}

// A route list, the planner's text (any other name, too, is read as one), rather than a route file of another
// kind.
bool IsRouteList(const std::string& path) {
    const RouteKind* kind = RouteKindOf(path);
    return kind == nullptr || kind == &RouteListKind();
}

// What the file written on a device is called in a message: an itinerary ("Die Reiseroute ...") or a GPX
// route.
std::string TargetWord(const std::string& target) {
    const std::string_view gpx = ExtensionOf(OutputFormat::Gpx);
    return target.size() >= gpx.size() &&
                   SameText(std::string_view(target).substr(target.size() - gpx.size()), gpx)
               ? "Die GPX-Route "
               : "Die Reiseroute ";
}

// "Die Reiseroute ... kann auf dem Pocket PC nicht angelegt werden: ...", for a name the device refuses.
DeliveryEvent NameRefused(const DeviceLink& device, const std::string& target) {
    return Told(DeliveryEvent::Kind::Refused, target,
                TargetWord(target) + target + " kann auf " + std::string(device.Called().dative) +
                    " nicht angelegt werden: der Name ist dort nicht erlaubt.");
}

// A read that fails because another program holds the file (a sharing or lock violation on Windows, a lease
// on Linux) or because a signal came between succeeds once that has passed.
bool Passes(int error) {
    return error == EBUSY || error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

// A GPX route holds no point off the globe: the user hears of the points it lacks, once it is written (or
// that nothing is written when none is left).
std::string LeftOutMessage(const std::string& path, std::size_t leftOut, const std::string& target,
                           bool written) {
    const bool one = leftOut == 1;
    return "Die Wegliste " + path + " hat " + std::to_string(leftOut) + (one ? " Wegpunkt" : " Wegpunkte") +
           " außerhalb von ±90° Breite und ±180° Länge, die eine GPX-Route nicht aufnehmen kann; " +
           (!written ? std::string("es wird keine Route geschrieben.")
                     : (one ? "er fehlt in " : "sie fehlen in ") + target + ".");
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
    const std::shared_ptr<TThreadStringList> queue = watcher.RouteQueue();
    TakeEndedWrites(queue.get(), events);
    if (device.link == nullptr || device.folder.empty() || !device.connected) {
        // What failed before the device went away failed for that reason. The reported route files wait for
        // the next device.
        m_failures.clear();
        m_device = nullptr;
        m_devicePath.clear();
        return;
    }
    if (device.link != m_device || device.folder != m_devicePath ||
        device.link->Attachments() != m_deviceAttachments) {
        // Attached again (however quickly), another card, another device: what waits for a retry is tried at
        // once.
        m_device = device.link;
        m_devicePath = device.folder;
        m_deviceAttachments = device.link->Attachments();
        m_failures.clear();
        RetryNow();
    }
    for (Retry& retry : m_retries) {
        --retry.ticksLeft;
    }
    if (!queue || std::any_of(m_writing.begin(), m_writing.end(),
                              [&device](const Upload& upload) { return upload.link == device.link; })) {
        return;
    }
    Upload upload;
    if (queue->Count() > 0) {
        // Only this thread takes entries out and the watcher only appends, so entry 0 stays put in between.
        upload.path = queue->Get(0);
        queue->Delete(0);
        // A route file queued anew has changed: whatever failed before, it starts afresh.
        std::erase_if(m_retries, [&upload](const Retry& retry) { return retry.path == upload.path; });
    } else {
        const auto due = std::find_if(m_retries.begin(), m_retries.end(),
                                      [](const Retry& retry) { return retry.ticksLeft <= 0; });
        if (due == m_retries.end()) {
            return;
        }
        upload.retried = std::move(*due);
        m_retries.erase(due);
        upload.path = upload.retried.path;
        upload.isRetry = true;
    }
    switch (Begin(upload, device, events)) {
    case Taken::Writing:
        m_writing.push_back(std::move(upload));
        // A device that writes at once has the result ready now.
        TakeEndedWrites(queue.get(), events);
        return;
    case Taken::ReadLater:
        // Tried again later, each time a while later than the last.
        if (upload.isRetry) {
            upload.retried.interval = std::min(upload.retried.interval * 2, LongestRetryTicks);
            upload.retried.ticksLeft = upload.retried.interval;
            m_retries.push_back(std::move(upload.retried));
        } else {
            m_retries.push_back({upload.path});
        }
        return;
    case Taken::Done:
        m_failures.erase(upload.path);
        return;
    }
}

RouteUpload::Taken RouteUpload::Begin(Upload& upload, const DeviceReading& device,
                                      std::vector<DeliveryEvent>& events) {
    const std::string& path = upload.path;
    // A queued path whose file has gone is dropped without a word.
    if (KindOf(path) != FileKind::RegularFile) {
        m_toldUnreadable.erase(path);
        return Taken::Done;
    }
    const bool routeList = IsRouteList(path);
    // Route lists are written as they always have been; the routes of other kinds as the device takes them.
    ReaderOptions options;
    if (!routeList) {
        options.maxPoints = m_limits.For(device.format);
        options.pathPoints = options.maxPoints;
    }
    const std::unique_ptr<RouteReader> reader =
        (routeList ? RouteListKind() : *RouteKindOf(path)).makeReader(options);
    const std::unique_ptr<WayPointFormat> format =
        MakeWayPointFormat(device.format, std::nullopt, std::string(Creator));
    // The file is read in pieces, a route is written as it is read, and a route list ends at its first byte
    // 0: memory follows what is written, not the file.
    const std::string stem = RouteListStem(path);
    PieceFiles files(*format, NarrowToUtf8(stem));
    switch (ReadRouteFile(path, *reader, *format, files)) {
    case ConversionOutcome::Done:
        break;
    case ConversionOutcome::ReadFailed:
    case ConversionOutcome::DeliverFailed: {
        const int error = errno;
        if (Passes(error)) {
            if (m_toldUnreadable.insert(path).second) {
                events.push_back(
                    Message(std::string(routeList ? "Die Wegliste " : "Die Routendatei ") + path +
                            " kann gerade nicht gelesen werden (" + SystemErrorText(error) +
                            "). Kalmo liest sie in wachsenden Abständen wieder und überträgt sie, "
                            "sobald es geht."));
            }
            return Taken::ReadLater;
        }
        m_toldUnreadable.erase(path);
        events.push_back(Message(CannotOpenMessage(path, error)));
        return Taken::Done;
    }
    case ConversionOutcome::Invalid: {
        // Nothing of a file that is no valid route file is written, not even the routes before the fault.
        m_toldUnreadable.erase(path);
        const ParseProblem problem = reader->Problem();
        events.push_back(
            Message("Die Routendatei " + path +
                    (problem.line != 0 ? ", Zeile " + std::to_string(problem.line) : std::string()) + ": " +
                    problem.what + ". Es wird nichts übertragen."));
        return Taken::Done;
    }
    }
    m_toldUnreadable.erase(path);
    if (files.PointsLeftOut() > 0) {
        const std::size_t more = files.PointsLeftOut() - 1;
        events.push_back(Message(
            "Die Routendatei " + path + ", Zeile " + std::to_string(files.FirstLeftOutLine()) + ": " +
            files.FirstLeftOutWhy() + "; der Punkt fehlt in der Route" +
            (more == 0
                 ? std::string(".")
                 : ", und " + std::to_string(more) + (more == 1 ? " weiterer fehlt." : " weitere fehlen."))));
    }
    std::vector<PieceFiles::File>& routes = files.Files();
    std::vector<std::string> routeNames;
    std::vector<std::size_t> partCounts;
    for (const PieceFiles::File& route : routes) {
        routeNames.push_back(route.routeName);
        partCounts.push_back(route.parts.size());
    }
    const std::vector<std::string> stems = RouteFileStems(stem, routeNames, partCounts);
    const std::string extension(ExtensionOf(device.format));
    for (std::size_t r = 0; r < routes.size(); ++r) {
        std::vector<std::vector<std::string>>& parts = routes[r].parts;
        for (std::size_t p = 0; p < parts.size(); ++p) {
            // Parts as kalmo-itn names them: "Tour-1", "Tour-2".
            std::string name = stems[r];
            if (parts.size() > 1) {
                name += '-';
                name += std::to_string(p + 1);
            }
            name += extension;
            upload.items.push_back({name, device.link->PathOf(device.folder, name), std::move(parts[p])});
        }
    }
    if (routeList && routes.size() == 1 && routes[0].leftOut > 0) {
        const std::string target = device.link->PathOf(device.folder, stem + extension);
        if (upload.items.empty()) {
            events.push_back(Message(LeftOutMessage(path, routes[0].leftOut, target, false)));
            return Taken::Done;
        }
        upload.leftOut = routes[0].leftOut;
    }
    if (upload.items.empty()) {
        // Told once for this version of the file: it may be queued again unchanged (changes lost, the route
        // folder made anew).
        const std::optional<FileStamp> stamp = StampOf(path);
        const auto told = m_toldEmpty.find(path);
        if (routeList && (!stamp || told == m_toldEmpty.end() || told->second != *stamp)) {
            if (stamp) {
                m_toldEmpty[path] = *stamp;
            }
            events.push_back(Message("Keine Wegpunkte in " + path + ", nichts geschrieben."));
        }
        return Taken::Done;
    }
    // Trying again would fail again, every second: the user has to rename the route file.
    std::erase_if(upload.items, [&](const Item& item) {
        if (device.link->Accepts(device.folder, item.name)) {
            return false;
        }
        events.push_back(NameRefused(*device.link, item.target));
        return true;
    });
    if (upload.items.empty()) {
        return Taken::Done;
    }
    upload.link = device.link;
    upload.folder = device.folder;
    upload.attachedPasses = device.link->AttachedPasses();
    device.link->BeginWrite(upload.folder, upload.items[0].name, std::move(upload.items[0].pieces));
    return Taken::Writing;
}

void RouteUpload::TakeEndedWrites(TThreadStringList* queue, std::vector<DeliveryEvent>& events) {
    for (auto upload = m_writing.begin(); upload != m_writing.end();) {
        bool going = true;
        while (going) {
            const std::optional<DeviceLink::WriteResult> result = upload->link->TakeWriteResult();
            if (!result) {
                break;
            }
            going = Written(*upload, *result, queue, events);
        }
        upload = going ? upload + 1 : m_writing.erase(upload);
    }
}

bool RouteUpload::Written(Upload& upload, const DeviceLink::WriteResult& result, TThreadStringList* queue,
                          std::vector<DeliveryEvent>& events) {
    const Item& item = upload.items[upload.next];
    switch (result.status) {
    case DeviceLink::WriteResult::Status::Written:
        events.push_back(Told(DeliveryEvent::Kind::Delivered, item.target, {}));
        break;
    case DeviceLink::WriteResult::Status::NameRefused:
        events.push_back(NameRefused(*upload.link, item.target));
        break;
    case DeviceLink::WriteResult::Status::Failed:
        // The route file failed as a whole: it is written again from its first file when it is tried again.
        if (upload.isRetry) {
            // Reported already: tried again later, each time a while later than the last.
            events.push_back(Failure(DeliveryEvent::Kind::Waiting, item.target, result.reason));
            upload.retried.interval = std::min(upload.retried.interval * 2, LongestRetryTicks);
            upload.retried.ticksLeft = upload.retried.interval;
            m_retries.push_back(std::move(upload.retried));
        } else {
            Failed(upload, item.target, result.reason, queue, events);
        }
        return false;
    }
    if (++upload.next < upload.items.size()) {
        Item& next = upload.items[upload.next];
        upload.link->BeginWrite(upload.folder, next.name, std::move(next.pieces));
        return true;
    }
    m_failures.erase(upload.path);
    if (upload.leftOut > 0) {
        events.push_back(
            Message(LeftOutMessage(upload.path, upload.leftOut, upload.items.front().target, true)));
    }
    return false;
}

void RouteUpload::Failed(const Upload& upload, const std::string& target, const std::string& reason,
                         TThreadStringList* queue, std::vector<DeliveryEvent>& events) {
    // A failure counts once the monitor has found the device attached in a whole pass since the one before: a
    // device that is going away fails every write until the monitor notices, and then the count starts
    // afresh.
    Failures& failures = m_failures[upload.path];
    if (failures.count == 0 || upload.attachedPasses > failures.attachedPasses) {
        ++failures.count;
    }
    failures.attachedPasses = upload.attachedPasses;
    if (failures.count >= FailuresBeforeReport) {
        m_failures.erase(upload.path);
        m_retries.push_back({upload.path});
        const DeviceLink::Words& called = upload.link->Called();
        events.push_back(Failure(
            DeliveryEvent::Kind::Waiting, target, reason,
            TargetWord(target) + target + " lässt sich nicht auf " + std::string(called.accusative) +
                " übertragen (" + std::to_string(FailuresBeforeReport) + " Versuche): " + reason +
                " Kalmo versucht es in wachsenden Abständen weiter, höchstens einmal in der "
                "Minute, und sofort, wenn " +
                std::string(called.nominative) + " wieder verbunden, auf ihm eine Datei gelöscht oder die " +
                (IsRouteList(upload.path) ? "Wegliste" : "Routendatei") + " geändert wird."));
        return;
    }
    events.push_back(Failure(DeliveryEvent::Kind::Failed, target, reason));
    // Queued again, behind the files already waiting, so that a later tick tries once more. The watcher may
    // queue the same path meanwhile: it waits once all the same.
    if (queue != nullptr) {
        queue->AddIfAbsent(upload.path);
    }
}

} // namespace kalmo
