#include "standin/ConnectionEvent.h"

#include <cerrno>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kalmo::standin {
namespace {

constexpr std::chrono::milliseconds AttachPollInterval{20};

bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

ConnectionEvent::ConnectionEvent() : m_fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

ConnectionEvent::~ConnectionEvent() {
    {
        std::unique_lock lock(m_mutex);
        m_stop = true;
        m_wake.notify_all();
        m_stopped.wait(lock, [this] { return !m_running; });
    }
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

void ConnectionEvent::Arm(std::chrono::milliseconds delay, std::string deviceRoot) {
    {
        const std::lock_guard lock(m_mutex);
        Clear();
        m_pending = true;
        m_due = std::chrono::steady_clock::now() + delay;
        m_deviceRoot = std::move(deviceRoot);
        if (!m_running) {
            // The helper ends once nothing is pending, so that no thread of the library idles in the program;
            // nobody waits for it but the destructor.
            std::thread(&ConnectionEvent::Run, this).detach();
            m_running = true;
        }
    }
    m_wake.notify_all();
}

void ConnectionEvent::Cancel() {
    {
        const std::lock_guard lock(m_mutex);
        m_pending = false;
        Clear();
    }
    m_wake.notify_all();
}

void ConnectionEvent::Clear() {
    std::uint64_t count = 0;
    while (m_fd >= 0 && ::read(m_fd, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

void ConnectionEvent::Run() {
    std::unique_lock lock(m_mutex);
    while (!m_stop && m_pending) {
        if (std::chrono::steady_clock::now() < m_due) {
            m_wake.wait_until(lock, m_due);
        } else if (IsFolder(m_deviceRoot)) {
            const std::uint64_t one = 1;
            while (::write(m_fd, &one, sizeof one) < 0 && errno == EINTR) {
            }
            m_pending = false;
        } else {
            m_due = std::chrono::steady_clock::now() + AttachPollInterval;
        }
    }
    m_running = false;
    m_stopped.notify_all();
}

} // namespace kalmo::standin
