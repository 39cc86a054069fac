#include "window/RouteUpload.h"

#include "conversion/ItineraryFormat.h"
#include "conversion/ItineraryName.h"
#include "conversion/RouteConversion.h"
#include "device/TPDAConnectThread.h"
#include "device/WriteDeviceFile.h"
#include "intake/TFileChangeThread.h"
#include "platform/FileKind.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <stdexcept>
#include <vector>

namespace kalmo {
namespace {

std::string FailureReason(DeviceWriteResult result) {
    switch (result) {
    case DeviceWriteResult::PathRefused:
        return "Der Pfad ist für den Pocket PC zu lang.";
    case DeviceWriteResult::NotCreated:
        return "Der Pocket PC legt die Datei nicht an.";
    case DeviceWriteResult::NotWritten:
    case DeviceWriteResult::Written:
        break;
    }
    return "Das Schreiben der Datei auf dem Pocket PC schlägt fehl.";
}

// The itinerary of the route list at path, as pieces of whole lines: the file is read in pieces, and reading
// ends at its first byte 0, so memory follows the itinerary, not the file. No pieces when it has no way
// points.
std::vector<std::string> ConvertRouteList(const std::string& path) {
    ItineraryFormat format;
    std::vector<std::string> pieces;
    if (!ConvertRouteFileToPieces(path, format, std::string(), pieces)) {
        throw std::runtime_error(CannotOpenMessage(path, errno));
    }
    return pieces;
}

} // namespace

void RouteUpload::RetryNow() {
    for (Retry& retry : m_retries) {
        retry.ticksLeft = 0;
        retry.interval = FirstRetryTicks;
    }
}

void RouteUpload::UploadNextRoute(TFileChangeThread& watcher, TPDAConnectThread& monitor,
                                  const std::string& devicePath, bool connected) {
    if (devicePath.empty() || !connected) {
        // What failed before the handheld went away failed for that reason. The reported route lists wait
        // for the next handheld.
        m_failures.clear();
        m_devicePath.clear();
        return;
    }
    if (devicePath != m_devicePath) {
        m_devicePath = devicePath;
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
    const std::uint64_t attachedPasses = monitor.AttachedPasses();
    if (Upload(path, devicePath, target, reason)) {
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
    Failed(path, target, reason, *queue, attachedPasses);
}

bool RouteUpload::Upload(const std::string& path, const std::string& devicePath, std::string& target,
                         std::string& reason) {
    if (KindOf(path) != FileKind::RegularFile) {
        return true;
    }
    const std::vector<std::string> itinerary = ConvertRouteList(path);
    if (itinerary.empty()) {
        return true;
    }
    const std::string name = ItineraryFileName(path);
    target = devicePath + "\\" + name;
    if (!DeviceAcceptsFile(devicePath, name)) {
        // Trying again would fail again, every second: the user has to rename the route list.
        throw std::runtime_error(
            "Die Reiseroute " + target +
            " kann auf dem Pocket PC nicht angelegt werden: der Name ist dort nicht erlaubt.");
    }
    const DeviceWriteResult result = WriteDeviceText(target, itinerary);
    if (result == DeviceWriteResult::Written) {
        m_face.SetCaption(FormFace::Caption::LastRoute, target);
        return true;
    }
    reason = FailureReason(result);
    return false;
}

void RouteUpload::Failed(const std::string& path, const std::string& target, const std::string& reason,
                         TThreadStringList& queue, std::uint64_t attachedPasses) {
    // A failure counts once the monitor has found the handheld attached in a whole pass since the one before:
    // a handheld that is going away fails every write until the monitor notices, and then the count starts
    // afresh.
    Failures& failures = m_failures[path];
    if (failures.count == 0 || attachedPasses > failures.attachedPasses) {
        ++failures.count;
    }
    failures.attachedPasses = attachedPasses;
    if (failures.count >= FailuresBeforeReport) {
        m_failures.erase(path);
        m_retries.push_back({path});
        throw std::runtime_error(
            "Die Reiseroute " + target + " lässt sich nicht auf den Pocket PC übertragen (" +
            std::to_string(FailuresBeforeReport) + " Versuche): " + reason +
            " Kalmo versucht es in wachsenden Abständen weiter, höchstens einmal in der "
            "Minute, und sofort, wenn der Pocket PC wieder verbunden, auf ihm eine Datei "
            "gelöscht oder die Wegliste geändert wird.");
    }
    // Queued again, behind the lists already waiting, so that a later tick tries once more. The watcher may
    // queue the same path meanwhile: it waits once all the same.
    queue.AddIfAbsent(path);
}

} // namespace kalmo
