#include "platform/WorkerThread.h"

#include <vector>

namespace kalmo {

WorkerThread::WorkerThread() = default;

WorkerThread::~WorkerThread() {
    Terminate();
    WaitFor();
}

void WorkerThread::Start() {
    std::lock_guard lock(m_threadLock);
    if (m_started.exchange(true)) {
        return;
    }
    try {
        m_thread = std::thread(&WorkerThread::Run, this);
    } catch (...) {
        m_started = false;
        throw;
    }
}

void WorkerThread::Terminate() {
    m_terminated = true;
    m_stopEvent.Set();
}

void WorkerThread::WaitFor() {
    std::lock_guard lock(m_threadLock);
    // A body that waited for its own thread would wait forever.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) {
        m_thread.join();
    }
}

bool WorkerThread::WaitFor(std::chrono::milliseconds limit) {
    {
        std::lock_guard lock(m_threadLock);
        if (!m_thread.joinable()) {
            return true;
        }
        if (m_thread.get_id() == std::this_thread::get_id()) {
            return false;
        }
    }
    if (!m_endedEvent.Wait(limit)) {
        return false;
    }
    WaitFor();
    return true;
}

void WorkerThread::Abandon(std::unique_ptr<WorkerThread> worker) {
    // Never freed: the objects stay reachable for as long as the process lives, as their threads may still
    // come back to them.
    static auto* const abandoned = new std::vector<std::unique_ptr<WorkerThread>>;
    static std::mutex abandonedLock;
    {
        std::lock_guard lock(worker->m_threadLock);
        if (worker->m_thread.joinable()) {
            worker->m_thread.detach();
        }
    }
    std::lock_guard lock(abandonedLock);
    abandoned->push_back(std::move(worker));
}

std::exception_ptr WorkerThread::FatalException() const {
    std::lock_guard lock(m_fatalLock);
    return m_fatal;
}

bool WorkerThread::SleepUnlessTerminated(std::chrono::milliseconds duration) const {
    if (Terminated()) {
        return false;
    }
    return !m_stopEvent.Wait(duration);
}

void WorkerThread::Run() {
    // A stop request that came before the thread began to run means the body never runs.
    if (!Terminated()) {
        try {
            Execute();
        } catch (...) {
            std::lock_guard lock(m_fatalLock);
            m_fatal = std::current_exception();
        }
    }
    m_finished = true;
    m_endedEvent.Set();
}

} // namespace kalmo
