#pragma once

#include "intake/UThreadStringList.h"
#include "platform/WorkerThread.h"

#include <memory>
#include <string>

namespace kalmo {

// Watches the route folder and queues the full path (WatchPath + "/" + name) of every route list (".txt" in any
// letter case) whose writer has finished with it: closed after writing, renamed into or out of the folder, or
// removed. Each path waits in the queue at most once.
class TFileChangeThread : public WorkerThread {
public:
    TFileChangeThread();
    ~TFileChangeThread() override;

    // The route folder; read when the folder is opened and anew for every path built.
    void SetWatchPath(std::string path);
    std::string WatchPath() const;

    // The queue of paths, oldest first, or empty while the body does not run (before it, after it, or when the
    // folder could not be opened). Holding the returned pointer keeps the list alive.
    std::shared_ptr<TThreadStringList> RouteQueue() const;

    // Ends a pending change read at once and closes the folder; safe from any thread, while the watcher is blocked.
    void CloseDirHandle();

protected:
    void Execute() override;
};

} // namespace kalmo
