#include "standin/ConnectionEvent.h"

#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kalmo::standin {
namespace {

constexpr std::chrono::milliseconds AttachPollInterval{20};

#ifdef _WIN32

WaitHandle MakeEvent() {
    return ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

bool IsFolder(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The helper thread runs code of this library: once it has been started, the library stays loaded for the
// life of the process, even when the program frees its last hold on it.
void KeepLibraryLoaded() {
    static const char anchor = 0;
    HMODULE self = nullptr;
    ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, &anchor,
                         &self);
}

#else

WaitHandle MakeEvent() {
    return ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Linked with "-z nodelete": the library is never unmapped.
void KeepLibraryLoaded() {}

#endif

} // namespace

ConnectionEvent::ConnectionEvent() : m_event(MakeEvent()) {}

ConnectionEvent::~ConnectionEvent() {
    {
        std::unique_lock lock(m_mutex);
        m_stop = true;
        m_wake.notify_all();
        m_stopped.wait(lock, [this] { return !m_running; });
    }
    if (IsValid()) {
#ifdef _WIN32
        ::CloseHandle(m_event);
#else
        ::close(m_event);
#endif
    }
}

bool ConnectionEvent::IsValid() const {
#ifdef _WIN32
    return m_event != nullptr;
#else
    return m_event >= 0;
#endif
}

void ConnectionEvent::Arm(std::chrono::milliseconds delay, std::string deviceRoot) {
    {
        const std::lock_guard lock(m_mutex);
        Clear();
        m_pending = true;
        m_due = std::chrono::steady_clock::now() + delay;
        m_deviceRoot = std::move(deviceRoot);
        if (!m_running) {
            KeepLibraryLoaded();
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
    if (!IsValid()) {
        return;
    }
#ifdef _WIN32
    ::ResetEvent(m_event);
#else
    std::uint64_t count = 0;
    while (::read(m_event, &count, sizeof count) < 0 && errno == EINTR) {
    }
#endif
}

void ConnectionEvent::Signal() {
#ifdef _WIN32
    ::SetEvent(m_event);
#else
    const std::uint64_t one = 1;
    while (::write(m_event, &one, sizeof one) < 0 && errno == EINTR) {
    }
#endif
}

void ConnectionEvent::Run() {
    std::unique_lock lock(m_mutex);
    while (!m_stop && m_pending) {
        if (std::chrono::steady_clock::now() < m_due) {
            m_wake.wait_until(lock, m_due);
        } else if (IsFolder(m_deviceRoot)) {
            Signal();
            m_pending = false;
        } else {
            m_due = std::chrono::steady_clock::now() + AttachPollInterval;
        }
    }
    m_running = false;
    m_stopped.notify_all();
}

} // namespace kalmo::standin
