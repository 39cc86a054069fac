#pragma once

#include <chrono>

namespace kalmo {

// A manual-reset event on an eventfd, so that it can sit in a poll() beside other descriptors: set until
// reset, readable while set. Set, Reset, IsSet and Wait may be called from any thread.
class Event {
public:
    Event(); // not set; throws std::system_error when no eventfd can be made
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;
    // Waits until the event is set or the time is up (a negative time waits without limit); true when it is
    // set.
    bool Wait(std::chrono::milliseconds timeout) const;
    int Fd() const { return m_fd; }

private:
    int m_fd;
};

enum class WaitResult { Signalled, Stopped, TimedOut, Failed };

// Waits until fd is readable (Signalled) or stop is set (Stopped, which wins when both hold), or the time is
// up (a negative time waits without limit). An error or hang-up on fd counts as Signalled: the read that
// follows reports it. Failed only when poll() itself fails.
WaitResult WaitForReadable(int fd, const Event& stop, std::chrono::milliseconds timeout);

} // namespace kalmo
