#pragma once

#include "conversion/OutputFormat.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalmo {

// The folder a device reads its routes from, and what it reads there.
struct DeviceFolder {
    // As the system names it: "\SD CARD\ITN", "/media/anna/TOMTOM/ITN", "E:\ITN"; empty when there is none.
    std::string path;
    OutputFormat format = OutputFormat::Itinerary;

    bool operator==(const DeviceFolder&) const = default;
};

// A device Kalmo carries routes to, in the terms of the window and the upload: whether it is there, its route
// folder, the files there, writing and deleting. Each kind of device is one link over its worker in device/
// (the monitor that finds the device and lists its folder), which the link owns, starts and stops; every call
// on the device goes through device/.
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
    struct DeleteResult {
        enum class Status {
            Deleted,
            Failed,
            Pending, // handed to the device's own thread: a failure comes back as news
        };
        Status status = Status::Deleted;
        std::string message; // for the error window, when it failed
    };
    // What a device has to tell since the last time it was asked.
    struct News {
        std::vector<std::string> messages; // for the error window
        bool deleted = false;              // a file there was deleted: there may be room now
    };

    virtual ~DeviceLink() = default;

    // The worker starts looking for the device; Stop asks it to end and waits until it has.
    virtual void Start() = 0;
    virtual void Stop() = 0;
    // What happened since the last call that the user is to hear of (the handheld's library that this
    // edition of the program cannot load, a deletion that failed on the device's own thread), and whether a
    // file was deleted there.
    virtual News TakeNews() { return {}; }

    virtual bool Connected() const = 0;
    // The route folder and what the device reads there, read together as one value.
    virtual DeviceFolder Folder() const = 0;
    // The names in the folder that the device list shows, in the order they were first seen.
    virtual std::vector<std::string> Files() = 0;
    // Whether those names changed since the last call; after AskForFiles the next call says they did.
    virtual bool TakeFilesChanged() = 0;
    virtual void AskForFiles() = 0;
    // How many passes of the worker have found the device there.
    virtual std::uint64_t AttachedPasses() const = 0;
    // How many times the device has been attached since the start: one plugged in again counts anew, however
    // quickly. 0 for a device that does not tell.
    virtual std::uint64_t Attachments() const { return 0; }

    // The path of a file in folder as the user reads it.
    virtual std::string PathOf(const std::string& folder, const std::string& name) const = 0;
    // Whether the device can hold a file of this name there at all.
    virtual bool Accepts(const std::string& folder, const std::string& name) const = 0;
    // Starts writing the file name, its bytes the pieces one after the other, into folder, replacing a file
    // of that name. A device whose calls may hang (a drive) writes on a thread of its own, so that neither
    // the window nor closing ever waits for it; the handheld writes at once. One write at a time.
    virtual void BeginWrite(const std::string& folder, const std::string& name,
                            std::vector<std::string> pieces) = 0;
    // How the write ended, once it has; nothing while it goes on.
    virtual std::optional<WriteResult> TakeWriteResult() = 0;
    // Deletes a file listed in folder. Once it is gone it is no longer among Files.
    virtual DeleteResult Delete(const std::string& folder, const std::string& name) = 0;
    virtual const Words& Called() const = 0;
};

// "Datei ... kann nicht gelöscht werden. <reason>": a file the user ticked that stays.
inline std::string CannotDeleteMessage(const std::string& path, const std::string& reason) {
    return "Datei " + path + " kann nicht gelöscht werden. " + reason;
}

// The device of one tick, read once so that the captions, the list and the upload agree: the first device of
// the list (the handheld before navigators on a drive) that is there with a route folder, else none.
struct DeviceReading {
    DeviceLink* link = nullptr; // null when no device with a route folder is there
    bool connected = false;
    std::string folder;
    OutputFormat format = OutputFormat::Itinerary;
};

} // namespace kalmo
