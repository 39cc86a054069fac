#pragma once

#include "window/FormFace.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace kalmo {

class TFileChangeThread;
class TPDAConnectThread;

// Step 6 of the evaluation cycle: the oldest queued route list, converted and written to the handheld.
//
// A failed write shows "Übertragung fehlgeschlagen: <target>" and queues the route list again. A route list
// whose write fails three times in a row while the handheld stays attached is reported once in the error
// window and dropped until the watcher queues it again (its route list changed): a handheld that refuses it
// every time is not asked once a second for ever. Failures while the handheld goes away do not count.
class RouteUpload {
public:
    static constexpr int FailuresBeforeDropping = 3;

    explicit RouteUpload(FormFace& face) : m_face(face) {}

    // Takes at most one route list when a handheld with an itinerary folder is connected; an error for the
    // error window is thrown.
    void UploadNextRoute(TFileChangeThread& watcher, TPDAConnectThread& monitor,
                         const std::string& devicePath, bool connected);

private:
    struct Failures {
        int count = 0;
        std::uint64_t attachedPasses = 0; // the monitor's count at the last failure
    };

    FormFace& m_face;
    // By route list path, the failures in a row while the handheld stayed attached.
    std::unordered_map<std::string, Failures> m_failures;
};

} // namespace kalmo
