#include "platform/Event.h"

#include "platform/Deadline.h"
#include "platform/SystemError.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <windows.h>

namespace kalmo {

namespace {

using Clock = std::chrono::steady_clock;

// The longest single wait: one millisecond short of INFINITE, which would mean no limit.
constexpr std::int64_t LongestWaitMs = INFINITE - 1;

// Handles the messages that have arrived for the calling thread, as a window's thread must while it waits.
void DispatchPendingMessages() {
    MSG message;
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageA(&message);
    }
}

// Waits until one of the handles is signalled (its index), or the time is up (-1; a negative timeout waits
// without limit), dispatching the thread's messages meanwhile. The first handle wins when several are
// signalled. -2, with errno set, when the wait fails.
int WaitForAny(const HANDLE* handles, DWORD count, std::chrono::milliseconds timeout) {
    const bool forever = timeout.count() < 0;
    const Clock::time_point deadline = DeadlineAfter(timeout);
    for (;;) {
        const DWORD waitMs =
            forever ? INFINITE : static_cast<DWORD>(MillisecondsLeft(deadline, LongestWaitMs));
        const DWORD result = ::MsgWaitForMultipleObjects(count, handles, FALSE, waitMs, QS_ALLINPUT);
        if (result < WAIT_OBJECT_0 + count) {
            return static_cast<int>(result - WAIT_OBJECT_0);
        }
        if (result >= WAIT_ABANDONED_0 && result < WAIT_ABANDONED_0 + count) {
            return static_cast<int>(result - WAIT_ABANDONED_0); // a mutex whose owner ended: it is ours now
        }
        if (result == WAIT_OBJECT_0 + count) {
            DispatchPendingMessages();
            continue; // for the time that is left
        }
        if (result == WAIT_TIMEOUT) {
            // The wait may end a little before the deadline by this clock, and a very long wait is cut in
            // pieces: wait on for what is left.
            if (waitMs == 0 || Clock::now() >= deadline) {
                return -1;
            }
            continue;
        }
        SetErrnoFromLastError();
        return -2;
    }
}

} // namespace

Event::Event() : m_handle(::CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    if (m_handle == nullptr) {
        throw std::system_error(ErrnoFromWin32(::GetLastError()), std::generic_category(), "CreateEventA");
    }
}

Event::~Event() {
    ::CloseHandle(m_handle);
}

void Event::Set() {
    ::SetEvent(m_handle);
}

void Event::Reset() {
    ::ResetEvent(m_handle);
}

bool Event::IsSet() const {
    // A look without waiting: no messages are handled.
    return ::WaitForSingleObject(m_handle, 0) == WAIT_OBJECT_0;
}

bool Event::Wait(std::chrono::milliseconds timeout) const {
    const HANDLE handle = m_handle;
    return WaitForAny(&handle, 1, timeout) == 0;
}

WaitResult WaitForSignal(WaitHandle handle, const Event& stop, std::chrono::milliseconds timeout) {
    // The stop event first, so that it wins when both are signalled.
    const HANDLE handles[2] = {stop.Handle(), handle};
    switch (WaitForAny(handles, 2, timeout)) {
    case 0:
        return WaitResult::Stopped;
    case 1:
        return WaitResult::Signalled;
    case -1:
        return WaitResult::TimedOut;
    default:
        return WaitResult::Failed;
    }
}

} // namespace kalmo
