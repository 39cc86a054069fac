#include "platform/Event.h"

#include "platform/Deadline.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

namespace kalmo {

namespace {

using Clock = std::chrono::steady_clock;

// poll() on the given descriptors until one is ready or the time is up, resuming after signals with the time
// that is left. A negative timeout waits without limit. Returns poll's count, 0 on time-out, -1 with errno on
// failure.
int PollFor(pollfd* fds, nfds_t count, std::chrono::milliseconds timeout) {
    const bool forever = timeout.count() < 0;
    const auto deadline = DeadlineAfter(timeout);
    for (;;) {
        const int waitMs = forever ? -1 : static_cast<int>(MillisecondsLeft(deadline, 1 << 30));
        const int ready = ::poll(fds, count, waitMs);
        // A wait longer than poll() takes at once goes on for the rest.
        if (ready == 0 && !forever && waitMs != 0 && Clock::now() < deadline) {
            continue;
        }
        if (ready >= 0 || errno != EINTR) {
            return ready;
        }
    }
}

} // namespace

Event::Event() : m_handle(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (m_handle < 0) {
        throw std::system_error(errno, std::generic_category(), "eventfd");
    }
}

Event::~Event() {
    ::close(m_handle);
}

void Event::Set() {
    // The counter only grows: it stays readable (set) until Reset() drains it. A full counter is set already.
    const std::uint64_t one = 1;
    while (::write(m_handle, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void Event::Reset() {
    std::uint64_t value = 0;
    while (::read(m_handle, &value, sizeof value) < 0 && errno == EINTR) {
    }
}

bool Event::IsSet() const {
    return Wait(std::chrono::milliseconds(0));
}

bool Event::Wait(std::chrono::milliseconds timeout) const {
    pollfd fd{m_handle, POLLIN, 0};
    return PollFor(&fd, 1, timeout) > 0 && (fd.revents & POLLIN) != 0;
}

WaitResult WaitForSignal(WaitHandle fd, const Event& stop, std::chrono::milliseconds timeout) {
    pollfd fds[2] = {{stop.Handle(), POLLIN, 0}, {fd, POLLIN, 0}};
    const int ready = PollFor(fds, 2, timeout);
    if (ready < 0) {
        return WaitResult::Failed;
    }
    if (ready == 0) {
        return WaitResult::TimedOut;
    }
    if ((fds[0].revents & POLLIN) != 0) {
        return WaitResult::Stopped;
    }
    // An error or hang-up on the descriptor also ends the wait: the caller's read then tells what happened.
    return WaitResult::Signalled;
}

} // namespace kalmo
