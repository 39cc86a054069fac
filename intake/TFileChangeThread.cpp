#include "intake/TFileChangeThread.h"

#include "platform/FileSystem.h"

#include <cerrno>
#include <chrono>
#include <vector>

namespace kalmo {

namespace {

// A read that failed is tried again after this pause, never at once: a failure that persists must not spin.
constexpr std::chrono::milliseconds ReadFailurePause(1000);
// How often a folder that is not there is looked for.
constexpr std::chrono::milliseconds MissingFolderPause(1000);

// A route list is queued once its writer is done with it: on the close after writing, not on the creation or
// each write, so that the window never takes up a half-written list; renamings and removals count as well.
constexpr std::initializer_list<FolderChangeKind> WatchedChanges = {
    FolderChangeKind::Written, FolderChangeKind::RenamedTo, FolderChangeKind::RenamedFrom,
    FolderChangeKind::Removed};

} // namespace

TFileChangeThread::TFileChangeThread(NameFilter isRouteFile) : m_isRouteFile(std::move(isRouteFile)) {}

TFileChangeThread::~TFileChangeThread() {
    Terminate();
    CloseDirHandle();
    WaitFor();
}

void TFileChangeThread::SetWatchPath(std::string path) {
    std::lock_guard lock(m_watchPathLock);
    m_watchPath = std::move(path);
}

std::string TFileChangeThread::WatchPath() const {
    std::lock_guard lock(m_watchPathLock);
    return m_watchPath;
}

std::shared_ptr<TThreadStringList> TFileChangeThread::RouteQueue() const {
    std::lock_guard lock(m_routeQueueLock);
    return m_routeQueue;
}

void TFileChangeThread::CloseDirHandle() {
    m_dirHandle.Cancel();
}

void TFileChangeThread::PublishRouteQueue(std::shared_ptr<TThreadStringList> queue) {
    std::lock_guard lock(m_routeQueueLock);
    m_routeQueue = std::move(queue);
}

FolderReadResult TFileChangeThread::ReadChanges(FolderChangeBatch& batch) {
    return m_dirHandle.Read(batch, StopEvent());
}

void TFileChangeThread::Execute() {
    auto queue = std::make_shared<TThreadStringList>();
    PublishRouteQueue(queue);
    // On every way out the queue is withdrawn; it is destroyed once the window lets go of it too.
    struct BodyEnd {
        TFileChangeThread& thread;
        ~BodyEnd() {
            thread.m_watching = false;
            thread.PublishRouteQueue(nullptr);
        }
    } bodyEnd{*this};

    m_openedPath = WatchPath();
    // An empty field names no folder: there is nothing to wait for.
    if (Terminated() || m_openedPath.empty()) {
        return;
    }
    for (bool atStart = true;; atStart = false) {
        bool waited = false;
        if (!OpenWhenThere(waited)) {
            break;
        }
        // A folder missing at the start, or made again after it went, may already hold route lists that this
        // run has never seen.
        if (!atStart || waited) {
            QueueAllRouteFiles(*queue);
        }
        m_state = FolderState::Watching;
        m_watching = true;
        const bool gone = Watch(*queue);
        m_watching = false;
        if (Terminated()) {
            // Closing the folder waits for the kernel (milliseconds): on a stop it is left to the destructor,
            // on the owner's thread, so that the thread ends at once.
            break;
        }
        m_dirHandle.Close();
        if (!gone) {
            break; // cancelled: the owner is ending the watching
        }
    }
    // The paths already queued stay for the window until the stop request. Waiting on the stop event costs
    // nothing.
    while (!Terminated()) {
        StopEvent().Wait(std::chrono::milliseconds(-1));
    }
}

bool TFileChangeThread::OpenWhenThere(bool& waited) {
    while (!Terminated() && !m_dirHandle.Cancelled()) {
        if (m_dirHandle.Open(m_openedPath, WatchedChanges)) {
            return true;
        }
        m_openError = errno;
        m_state = errno == ENOENT ? FolderState::Missing : FolderState::Unwatchable;
        waited = true;
        SleepUnlessTerminated(MissingFolderPause);
    }
    return false;
}

bool TFileChangeThread::Watch(TThreadStringList& queue) {
    FolderChangeBatch batch;
    while (!Terminated()) {
        switch (ReadChanges(batch)) {
        case FolderReadResult::Cancelled:
            return false;
        case FolderReadResult::Failed:
            SleepUnlessTerminated(ReadFailurePause);
            continue;
        case FolderReadResult::Changes:
            break;
        }
        for (const FolderChange& change : batch.changes) {
            if (!change.isFolder) {
                QueueIfRouteFile(queue, change.name);
            }
        }
        if (batch.overflow) {
            QueueAllRouteFiles(queue);
        }
        if (batch.gone) {
            return true;
        }
    }
    return false;
}

void TFileChangeThread::QueueIfRouteFile(TThreadStringList& queue, const std::string& name) const {
    if (!m_isRouteFile(name)) {
        return;
    }
    // The window puts a path back after a failed upload: a path never waits twice.
    queue.AddIfAbsent(JoinPath(m_openedPath, name));
}

void TFileChangeThread::QueueAllRouteFiles(TThreadStringList& queue) {
    // Changes were lost, so any route list may have changed unseen: queue them all. A folder that cannot be
    // listed any more has gone, which its own record reports.
    std::vector<std::string> names;
    m_dirHandle.ListFiles(names);
    for (const std::string& name : names) {
        QueueIfRouteFile(queue, name);
    }
}

} // namespace kalmo
