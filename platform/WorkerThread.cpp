#include "platform/WorkerThread.h"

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
}

} // namespace kalmo
