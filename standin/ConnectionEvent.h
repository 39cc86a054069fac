#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace kalmo::standin {

// The completion event of the connection requests: one eventfd for the life of the process, reused by every
// request, so that thousands of passes cost no descriptor. A request arms it; a helper thread signals it once
// the connection time has passed and the handheld is attached (checked again every 20 ms until it is); a new
// request or the end of the connection cancels what is pending and clears it. The helper thread runs only
// while a signal is pending. The library keeps its one object for the life of the process.
class ConnectionEvent {
public:
    ConnectionEvent();
    ~ConnectionEvent();
    ConnectionEvent(const ConnectionEvent&) = delete;
    ConnectionEvent& operator=(const ConnectionEvent&) = delete;

    // The descriptor handed out in the request record; -1 when no eventfd could be made.
    int Fd() const { return m_fd; }

    // Clears the event and signals it after delay, once the folder deviceRoot exists.
    void Arm(std::chrono::milliseconds delay, std::string deviceRoot);
    // Clears the event and cancels a pending signal.
    void Cancel();

private:
    void Clear();
    void Run();

    int m_fd;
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
