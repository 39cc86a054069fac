#pragma once

#include "platform/Event.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace kalmo::standin {

// The completion event of the connection requests: one eventfd (on Windows one manual-reset event) for the
// life of the process, reused by every request, so that thousands of passes cost no descriptor or handle. A
// request arms it; a helper thread signals it once the connection time has passed and the handheld is
// attached (checked again every 20 ms until it is); a new request or the end of the connection cancels what
// is pending and clears it. The helper thread runs only while a signal is pending. The library keeps its one
// object for the life of the process.
class ConnectionEvent {
public:
    ConnectionEvent();
    ~ConnectionEvent();
    ConnectionEvent(const ConnectionEvent&) = delete;
    ConnectionEvent& operator=(const ConnectionEvent&) = delete;

    // The descriptor or handle handed out in the request record.
    WaitHandle Handle() const { return m_event; }
    // False when the system could make no event.
    bool IsValid() const;

    // Clears the event and signals it after delay, once the folder deviceRoot exists.
    void Arm(std::chrono::milliseconds delay, std::string deviceRoot);
    // Clears the event and cancels a pending signal.
    void Cancel();

private:
    void Clear();
    void Signal();
    void Run();

    WaitHandle m_event;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_stopped;
    bool m_pending = false;
    bool m_stop = false;
    bool m_running = false; // the helper thread runs while a signal is pending
    std::chrono::steady_clock::time_point m_due;
    std::string m_deviceRoot;
};

} // namespace kalmo::standin
