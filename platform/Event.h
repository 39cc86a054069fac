#pragma once

#include <chrono>

namespace kalmo {

#ifdef _WIN32
// What a wait waits on: an event, or any handle that WaitForMultipleObjects accepts.
using WaitHandle = void*;
#else
// What a wait waits on: a descriptor, signalled while it is readable.
using WaitHandle = int;
#endif

// A manual-reset event: set until reset. On Windows an event object; elsewhere an eventfd, so that it can sit
// in a poll() beside other descriptors, readable while set. Set, Reset, IsSet and Wait may be called from any
// thread.
class Event {
public:
    Event(); // not set; throws std::system_error when the system cannot make one
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;
    // Waits until the event is set or the time is up (a negative time waits without limit); true when it is
    // set.
    bool Wait(std::chrono::milliseconds timeout) const;
    WaitHandle Handle() const { return m_handle; }

private:
    WaitHandle m_handle;
};

enum class WaitResult { Signalled, Stopped, TimedOut, Failed };

// Waits until handle is signalled (a descriptor: readable) or stop is set (Stopped, which wins when both
// hold), or the time is up (a negative time waits without limit). An error or hang-up on a descriptor counts
// as Signalled: the read that follows reports it. Failed only when the wait itself fails (a handle that is no
// longer valid, for example).
WaitResult WaitForSignal(WaitHandle handle, const Event& stop, std::chrono::milliseconds timeout);

} // namespace kalmo
