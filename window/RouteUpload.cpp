#include "window/RouteUpload.h"

#include "conversion/ItineraryBuilder.h"
#include "conversion/ItineraryName.h"
#include "conversion/RouteListLoader.h"
#include "device/TPDAConnectThread.h"
#include "device/WriteDeviceFile.h"
#include "intake/ListHold.h"
#include "intake/TFileChangeThread.h"
#include "platform/FileKind.h"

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

// The itinerary is kept in pieces of about this size, so that it never has to grow into a larger copy of
// itself: memory follows the itinerary's own size.
constexpr std::size_t PieceSize = 1 << 20;

// The itinerary of the route list at path, as pieces of whole lines, read piece by piece: the file is never
// held whole, and reading ends at its first byte 0. No pieces when it has no way points.
std::vector<std::string> ConvertRouteList(const std::string& path) {
    std::vector<std::string> pieces;
    std::string current;
    ItineraryStream stream(current);
    const auto cutWholeLines = [&pieces, &current] {
        const std::size_t end = current.rfind('\n') + 1; // the last way point waits for its type
        if (end > 0) {
            pieces.emplace_back(current, 0, end);
            current.erase(0, end);
        }
    };
    std::string error;
    const bool read = ReadRouteList(
        path,
        [&](std::string_view line) {
            stream.AddLine(line);
            if (current.size() >= PieceSize) {
                cutWholeLines();
            }
        },
        error);
    if (!read) {
        throw std::runtime_error(error);
    }
    stream.Finish();
    cutWholeLines();
    return pieces;
}

} // namespace

void RouteUpload::UploadNextRoute(TFileChangeThread& watcher, TPDAConnectThread& monitor,
                                  const std::string& devicePath, bool connected) {
    if (devicePath.empty() || !connected) {
        // What failed before the handheld went away failed for that reason.
        m_failures.clear();
        return;
    }
    const std::shared_ptr<TThreadStringList> queue = watcher.RouteQueue();
    if (!queue || queue->Count() == 0) {
        return;
    }
    // Only this thread takes entries out and the watcher only appends, so entry 0 stays put in between.
    const std::string path = queue->Get(0);
    queue->Delete(0);
    if (KindOf(path) != FileKind::RegularFile) {
        m_failures.erase(path);
        return;
    }
    const std::vector<std::string> itinerary = ConvertRouteList(path);
    if (itinerary.empty()) {
        m_failures.erase(path);
        return;
    }
    const std::string name = ItineraryFileName(path);
    const std::string target = devicePath + "\\" + name;
    if (!DeviceAcceptsFile(devicePath, name)) {
        // Trying again would fail again, every second: the user has to rename the route list.
        throw std::runtime_error(
            "Die Reiseroute " + target +
            " kann auf dem Pocket PC nicht angelegt werden: der Name ist dort nicht erlaubt.");
    }
    const std::uint64_t attachedPasses = monitor.AttachedPasses();
    const DeviceWriteResult result = WriteDeviceText(target, itinerary);
    if (result == DeviceWriteResult::Written) {
        m_failures.erase(path);
        m_face.SetCaption(FormFace::Caption::LastRoute, target);
        return;
    }
    m_face.SetCaption(FormFace::Caption::LastRoute, "Übertragung fehlgeschlagen: " + target);

    // A failure counts once the monitor has found the handheld attached in a whole pass since the one before:
    // a handheld that is going away fails every write until the monitor notices, and then the count starts
    // afresh.
    Failures& failures = m_failures[path];
    if (failures.count == 0 || attachedPasses > failures.attachedPasses) {
        ++failures.count;
    }
    failures.attachedPasses = attachedPasses;
    if (failures.count >= FailuresBeforeDropping) {
        m_failures.erase(path);
        throw std::runtime_error(
            "Die Reiseroute " + target + " lässt sich nicht auf den Pocket PC übertragen (" +
            std::to_string(FailuresBeforeDropping) + " Versuche): " + FailureReason(result) +
            " Ein neuer Versuch folgt erst, wenn sich die Wegliste ändert.");
    }
    // Queued again, behind the lists already waiting, so that a later tick tries once more. The watcher may
    // queue the same path meanwhile: the look-up and the append happen under one hold of the lock.
    ListHold hold(*queue);
    if (hold->IndexOf(path) < 0) {
        hold->Add(path);
    }
}

} // namespace kalmo
