#pragma once

#include "intake/UThreadStringList.h"
#include "platform/FolderChangeReader.h"
#include "platform/WorkerThread.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace kalmo {

// Watches the route folder and queues the full path (the folder it opened + "/" + name) of every route file
// (a name its owner's filter takes: the kinds of route file Kalmo reads) whose writer has finished with it:
// closed after writing, renamed into or out of the folder, or removed. Each path waits in the queue at most
// once. When the system reports that changes were lost, every route list in the folder is queued. The folder
// named at the start is watched for the rest of the run, and the paths it queues name that folder whatever
// WatchPath says later: a route list is never taken for a file of the same name in another folder.
//
// A folder that does not exist yet, or that goes away while it is watched, is looked for once a second and
// watched again as soon as it is there; the route lists it then already holds are queued, since this run has
// not seen them. The window tells the user while it is missing (State). A folder that exists at the start is
// watched from then on, and the route lists already in it wait until they change.
class TFileChangeThread : public WorkerThread {
public:
    enum class FolderState {
        Opening,    // the body has not tried the folder yet
        Watching,   // open for change reads
        Missing,    // no such folder (yet): looked for again every second
        Unwatchable // it exists but cannot be watched (no access, not a folder, ...): OpenError() says why
    };

    // Whether a file of this name (without folder) is a route file to queue.
    using NameFilter = std::function<bool(std::string_view name)>;

    explicit TFileChangeThread(NameFilter isRouteFile);
    // Stops and awaits the thread if its owner has not (owners do: Terminate, CloseDirHandle, WaitFor).
    ~TFileChangeThread() override;

    // The route folder; read once, when the folder is opened.
    void SetWatchPath(std::string path);
    std::string WatchPath() const;

    // The queue of paths, oldest first, or empty while the body does not run (before it, after it, or when
    // the folder could not be opened). Holding the returned pointer keeps the list alive.
    std::shared_ptr<TThreadStringList> RouteQueue() const;

    // Ends a pending change read at once; safe from any thread, while the watcher is blocked, before it
    // starts and after it ended. No descriptor is closed here, where the watcher may still be using it: the
    // watcher closes the folder once its read has returned, or, after a stop request, the destructor does.
    void CloseDirHandle();
    const FolderChangeReader& DirHandle() const { return m_dirHandle; }

    // True while the folder is open for change reads.
    bool Watching() const { return m_watching.load(); }
    FolderState State() const { return m_state.load(); }
    // The system's error of the last failed attempt to watch the folder.
    int OpenError() const { return m_openError.load(); }

protected:
    void Execute() override;
    // One change read; tests put themselves here to hold the reading back or to make it fail.
    virtual FolderReadResult ReadChanges(FolderChangeBatch& batch);

private:
    // Watches until the folder goes (true) or the reading is cancelled (false).
    bool Watch(TThreadStringList& queue);
    // Waits for the folder to be there and opens it; false on a stop or a cancel. waited tells whether it
    // was not there at the first look.
    bool OpenWhenThere(bool& waited);
    void QueueIfRouteFile(TThreadStringList& queue, const std::string& name) const;
    void QueueAllRouteFiles(TThreadStringList& queue);
    void PublishRouteQueue(std::shared_ptr<TThreadStringList> queue);

    const NameFilter m_isRouteFile;
    mutable std::mutex m_watchPathLock;
    std::string m_watchPath;
    // The folder as it was opened; only the watcher's thread uses it, while the body runs.
    std::string m_openedPath;
    mutable std::mutex m_routeQueueLock;
    std::shared_ptr<TThreadStringList> m_routeQueue;
    FolderChangeReader m_dirHandle;
    std::atomic<bool> m_watching{false};
    std::atomic<FolderState> m_state{FolderState::Opening};
    std::atomic<int> m_openError{0};
};

} // namespace kalmo
