#include "window/RouteUpload.h"

#include "conversion/GpxFormat.h"
#include "conversion/ItineraryFormat.h"
#include "conversion/ItineraryName.h"
#include "conversion/RouteConversion.h"
#include "intake/TFileChangeThread.h"
#include "platform/FileKind.h"
#include "platform/WideText.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <stdexcept>
#include <vector>

namespace kalmo {
namespace {

// The file the device reads made of the route list at path, as pieces of whole lines: an itinerary, or a GPX
// route named after the route list, without the way points GPX cannot hold (counted in leftOut). The file is
// read in pieces, and reading ends at its first byte 0, so memory follows what is written, not the file. No
// pieces when no way point is to be written.
std::vector<std::string> ConvertRouteList(const std::string& path, DriveFormat format, std::size_t& leftOut) {
    std::vector<std::string> pieces;
    bool read = false;
    if (format == DriveFormat::Gpx) {
        GpxFormat gpx(std::nullopt, "Kalmo");
        read = ConvertRouteFileToPieces(path, gpx, NarrowToUtf8(RouteListStem(path)), pieces, leftOut);
    } else {
        ItineraryFormat itinerary;
        read = ConvertRouteFileToPieces(path, itinerary, std::string(), pieces, leftOut);
    }
    if (!read) {
        throw std::runtime_error(CannotOpenMessage(path, errno));
    }
    return pieces;
}

// "Die Reiseroute ... kann auf dem Pocket PC nicht angelegt werden: ...", for a name the device refuses.
std::runtime_error NameRefused(const DeviceLink& device, const std::string& target) {
    return std::runtime_error("Die Reiseroute " + target + " kann auf " +
                              std::string(device.Called().dative) +
                              " nicht angelegt werden: der Name ist dort nicht erlaubt.");
}

} // namespace

void RouteUpload::RetryNow() {
    for (Retry& retry : m_retries) {
        retry.ticksLeft = 0;
        retry.interval = FirstRetryTicks;
    }
}

void RouteUpload::UploadNextRoute(TFileChangeThread& watcher, const DeviceReading& device) {
    if (device.link == nullptr || device.folder.empty() || !device.connected) {
        // What failed before the device went away failed for that reason. The reported route lists wait for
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
        // A route list queued anew has changed: whatever failed before, it starts afresh.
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
    if (Upload(path, device, target, reason)) {
        m_failures.erase(path);
        return;
    }
    m_face.SetCaption(FormFace::Caption::LastRoute, "Übertragung fehlgeschlagen: " + target);
    if (isRetry) {
        // Reported already: tried again later, each time a while later than the last.
        retried.interval = std::min(retried.interval * 2, LongestRetryTicks);
        retried.ticksLeft = retried.interval;
        m_retries.push_back(std::move(retried));
        return;
    }
    Failed(path, *device.link, target, reason, *queue, attachedPasses);
}

bool RouteUpload::Upload(const std::string& path, const DeviceReading& device, std::string& target,
                         std::string& reason) {
    if (KindOf(path) != FileKind::RegularFile) {
        return true;
    }
    const DriveFormat format = device.format;
    std::size_t leftOut = 0;
    const std::vector<std::string> file = ConvertRouteList(path, format, leftOut);
    const std::string name = RouteListStem(path) + std::string(FileExtension(format));
    target = device.link->PathOf(device.folder, name);
    // A GPX route holds no point off the globe: the user hears of the points it lacks, once it is written
    // (or that nothing is written when none is left).
    const auto tellLeftOut = [&](bool written) {
        if (leftOut > 0) {
            m_face.ShowError(
                "Die Wegliste " + path + " hat " + std::to_string(leftOut) +
                (leftOut == 1 ? " Wegpunkt" : " Wegpunkte") +
                " außerhalb von ±90° Breite und ±180° Länge, die eine GPX-Route nicht aufnehmen kann; " +
                (written ? "sie fehlen in " + target + "." : "es wird keine Route geschrieben."));
        }
    };
    if (file.empty()) {
        tellLeftOut(false);
        return true;
    }
    // Trying again would fail again, every second: the user has to rename the route list.
    if (!device.link->Accepts(device.folder, name)) {
        throw NameRefused(*device.link, target);
    }
    const DeviceLink::WriteResult result = device.link->Write(device.folder, name, file);
    switch (result.status) {
    case DeviceLink::WriteResult::Status::Written:
        m_face.SetCaption(FormFace::Caption::LastRoute, target);
        tellLeftOut(true);
        return true;
    case DeviceLink::WriteResult::Status::NameRefused:
        throw NameRefused(*device.link, target);
    case DeviceLink::WriteResult::Status::Failed:
        break;
    }
    reason = result.reason;
    return false;
}

void RouteUpload::Failed(const std::string& path, const DeviceLink& device, const std::string& target,
                         const std::string& reason, TThreadStringList& queue, std::uint64_t attachedPasses) {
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
        throw std::runtime_error(
            "Die Reiseroute " + target + " lässt sich nicht auf " + std::string(called.accusative) +
            " übertragen (" + std::to_string(FailuresBeforeReport) + " Versuche): " + reason +
            " Kalmo versucht es in wachsenden Abständen weiter, höchstens einmal in der "
            "Minute, und sofort, wenn " +
            std::string(called.nominative) +
            " wieder verbunden, auf ihm eine Datei gelöscht oder die Wegliste geändert wird.");
    }
    // Queued again, behind the lists already waiting, so that a later tick tries once more. The watcher may
    // queue the same path meanwhile: it waits once all the same.
    queue.AddIfAbsent(path);
}

} // namespace kalmo
