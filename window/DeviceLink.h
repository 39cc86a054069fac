#pragma once

#include "device/NavigatorFolder.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kalmo {

class TThreadStringList;

// A device the window carries route files to, as the window sees it: the handheld reached through the
// remote API (HandheldLink), or a navigator mounted as a drive (DriveLink). Its worker publishes whether it
// is there, its folder and the names in that folder; the window lists, writes and deletes through it.
class DeviceLink {
public:
    // How the device is named in a message: "Die Reiseroute ... kann auf dem Pocket PC nicht angelegt
    // werden", "... lässt sich nicht auf den Pocket PC übertragen", "wenn der Pocket PC wieder verbunden
    // ...".
    struct Words {
        std::string_view dative;
        std::string_view accusative;
        std::string_view nominative;
    };
    struct WriteResult {
        enum class Status { Written, NameRefused, Failed };
        Status status = Status::Written;
        std::string reason; // for the user, when not written
    };

    virtual ~DeviceLink() = default;

    virtual bool Connected() const = 0;
    // The route folder as the window shows it (empty when none was found), and what the device reads there:
    // itineraries, or GPX routes. Read together, as one value.
    virtual NavigatorFolder Folder() const = 0;
    // The names in the folder and the worker's flag that they changed.
    virtual TThreadStringList& Files() = 0;
    virtual std::atomic<bool>& FilesChanged() = 0;
    // Whether a name of the folder is shown in the device list.
    virtual bool Lists(std::string_view name) const = 0;
    // How many passes of the worker have found the device there.
    virtual std::uint64_t AttachedPasses() const = 0;

    // The path of a file in folder as the user reads it.
    virtual std::string PathOf(const std::string& folder, const std::string& name) const = 0;
    // Whether the device can hold a file of this name there at all.
    virtual bool Accepts(const std::string& folder, const std::string& name) const = 0;
    virtual WriteResult Write(const std::string& folder, const std::string& name,
                              const std::vector<std::string>& pieces) = 0;
    // Deletes a file listed in folder; true when it is gone.
    virtual bool Delete(const std::string& folder, const std::string& name) = 0;
    virtual const Words& Called() const = 0;
};

// The device of one tick, read once so that the captions, the list and the upload agree: the handheld while
// one with an itinerary folder is attached, else a navigator mounted as a drive, else none.
struct DeviceReading {
    DeviceLink* link = nullptr; // null when no device with a route folder is there
    bool connected = false;
    std::string folder;
    DriveFormat format = DriveFormat::None;
};

} // namespace kalmo
