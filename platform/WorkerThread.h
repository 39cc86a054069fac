#pragma once

#include "platform/Event.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace kalmo {

// The worker thread base: created not running, started once, asked to stop, awaited by its owner. A worker
// never destroys itself; its owner calls Terminate() and WaitFor() before destroying it. An error that
// escapes Execute() ends the thread and is kept in FatalException(); nobody is told.
class WorkerThread {
public:
    // The thread must have ended or never started: owners call Terminate() and WaitFor() first, because a
    // body still running would use the derived object that is already gone. As a last guard it stops and
    // joins.
    virtual ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Starts the thread; later calls do nothing. If Terminate() came first, Execute() never runs.
    void Start();
    // Sets the stop request and the stop event; safe from any thread, any number of times.
    void Terminate();
    bool Terminated() const { return m_terminated.load(); }
    // Returns when the thread has ended; at once if it never started.
    void WaitFor();
    // The same, waiting at most limit: true when the thread has ended (or never started).
    bool WaitFor(std::chrono::milliseconds limit);
    // Leaves a worker that did not end in time after Terminate() (stuck in a call on a drive that stopped
    // answering) to itself: its thread is detached, and the object is kept for the rest of the process, so
    // that whatever the call returns to is still there. The process may end with it still stuck.
    static void Abandon(std::unique_ptr<WorkerThread> worker);
    // True once the thread has run to its end (whether or not Execute() ran); false before Start().
    bool Finished() const { return m_finished.load(); }
    std::exception_ptr FatalException() const;

protected:
    WorkerThread();
    virtual void Execute() = 0;

    // Set by Terminate(): waits that a stop must cut short wait on it too.
    const Event& StopEvent() const { return m_stopEvent; }
    // Sleeps up to the given time; returns false at once when a stop is requested, true when the time is up.
    bool SleepUnlessTerminated(std::chrono::milliseconds duration) const;

private:
    void Run();

    std::mutex m_threadLock; // Start and WaitFor may come from different threads
    std::thread m_thread;
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_finished{false};
    Event m_stopEvent;
    Event m_endedEvent; // set when the thread has run to its end
    mutable std::mutex m_fatalLock;
    std::exception_ptr m_fatal; // written by the thread before it ends
};

} // namespace kalmo
