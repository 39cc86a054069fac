#include "delivery/RouteUpload.h"

#include "conversion/ItineraryName.h"
#include "conversion/PieceFiles.h"
#include "conversion/RouteKinds.h"
#include "conversion/RouteSource.h"
#include "intake/TFileChangeThread.h"
#include "platform/SystemError.h"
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

// "Die Reiseroute ... kann auf dem Pocket PC nicht angelegt werden: ...", for a name the device refuses.
DeliveryEvent NameRefused(const DeviceLink& device, const std::string& target) {
    return Told(DeliveryEvent::Kind::Refused, target,
                "Die Reiseroute " + target + " kann auf " + std::string(device.Called().dative) +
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
    const RouteKind* kind = RouteKindOf(path);
    const std::unique_ptr<RouteReader> reader = (kind != nullptr ? *kind : RouteListKind()).makeReader(1);
    const std::unique_ptr<WayPointFormat> format =
        MakeWayPointFormat(device.format, std::nullopt, std::string(Creator));
    // The file is read in pieces, and a route list ends at its first byte 0, so memory follows what is
    // written, not the file.
    PieceFiles files(*format, NarrowToUtf8(RouteListStem(path)));
    if (!ReadRouteFile(path, *reader, *format, files)) {
        const int error = errno;
        if (Passes(error)) {
            if (m_toldUnreadable.insert(path).second) {
                events.push_back(Message(
                    "Die Wegliste " + path + " kann gerade nicht gelesen werden (" + SystemErrorText(error) +
                    "). Kalmo liest sie in wachsenden Abständen wieder und überträgt sie, sobald es geht."));
            }
            return Taken::ReadLater;
        }
        m_toldUnreadable.erase(path);
        events.push_back(Message(CannotOpenMessage(path, error)));
        return Taken::Done;
    }
    m_toldUnreadable.erase(path);
    if (files.Files().empty()) {
        return Taken::Done;
    }
    PieceFiles::File& file = files.Files().front();
    const std::string name = RouteListStem(path) + std::string(ExtensionOf(device.format));
    upload.target = device.link->PathOf(device.folder, name);
    if (file.pieces.empty()) {
        if (file.leftOut > 0) {
            events.push_back(Message(LeftOutMessage(path, file.leftOut, upload.target, false)));
        } else {
            // Told once for this version of the file: it may be queued again unchanged (changes lost, the
            // route folder made anew).
            const std::optional<FileStamp> stamp = StampOf(path);
            const auto told = m_toldEmpty.find(path);
            if (!stamp || told == m_toldEmpty.end() || told->second != *stamp) {
                if (stamp) {
                    m_toldEmpty[path] = *stamp;
                }
                events.push_back(Message("Keine Wegpunkte in " + path + ", nichts geschrieben."));
            }
        }
        return Taken::Done;
    }
    // Trying again would fail again, every second: the user has to rename the route file.
    if (!device.link->Accepts(device.folder, name)) {
        events.push_back(NameRefused(*device.link, upload.target));
        return Taken::Done;
    }
    upload.link = device.link;
    upload.attachedPasses = device.link->AttachedPasses();
    upload.leftOut = file.leftOut;
    device.link->BeginWrite(device.folder, name, std::move(file.pieces));
    return Taken::Writing;
}

void RouteUpload::TakeEndedWrites(TThreadStringList* queue, std::vector<DeliveryEvent>& events) {
    for (auto upload = m_writing.begin(); upload != m_writing.end();) {
        const std::optional<DeviceLink::WriteResult> result = upload->link->TakeWriteResult();
        if (!result) {
            ++upload;
            continue;
        }
        Upload ended = std::move(*upload);
        upload = m_writing.erase(upload);
        Finish(ended, *result, queue, events);
    }
}

void RouteUpload::Finish(Upload& upload, const DeviceLink::WriteResult& result, TThreadStringList* queue,
                         std::vector<DeliveryEvent>& events) {
    switch (result.status) {
    case DeviceLink::WriteResult::Status::Written:
        m_failures.erase(upload.path);
        events.push_back(Told(DeliveryEvent::Kind::Delivered, upload.target, {}));
        if (upload.leftOut > 0) {
            events.push_back(Message(LeftOutMessage(upload.path, upload.leftOut, upload.target, true)));
        }
        return;
    case DeviceLink::WriteResult::Status::NameRefused:
        m_failures.erase(upload.path);
        events.push_back(NameRefused(*upload.link, upload.target));
        return;
    case DeviceLink::WriteResult::Status::Failed:
        break;
    }
    if (upload.isRetry) {
        // Reported already: tried again later, each time a while later than the last.
        events.push_back(Failure(DeliveryEvent::Kind::Waiting, upload.target, result.reason));
        upload.retried.interval = std::min(upload.retried.interval * 2, LongestRetryTicks);
        upload.retried.ticksLeft = upload.retried.interval;
        m_retries.push_back(std::move(upload.retried));
        return;
    }
    Failed(upload, result.reason, queue, events);
}

void RouteUpload::Failed(const Upload& upload, const std::string& reason, TThreadStringList* queue,
                         std::vector<DeliveryEvent>& events) {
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
            DeliveryEvent::Kind::Waiting, upload.target, reason,
            "Die Reiseroute " + upload.target + " lässt sich nicht auf " + std::string(called.accusative) +
                " übertragen (" + std::to_string(FailuresBeforeReport) + " Versuche): " + reason +
                " Kalmo versucht es in wachsenden Abständen weiter, höchstens einmal in der "
                "Minute, und sofort, wenn " +
                std::string(called.nominative) +
                " wieder verbunden, auf ihm eine Datei gelöscht oder die Wegliste geändert wird."));
        return;
    }
    events.push_back(Failure(DeliveryEvent::Kind::Failed, upload.target, reason));
    // Queued again, behind the files already waiting, so that a later tick tries once more. The watcher may
    // queue the same path meanwhile: it waits once all the same.
    if (queue != nullptr) {
        queue->AddIfAbsent(upload.path);
    }
}

} // namespace kalmo
