#include "window/qt/SignalCloser.h"

#include <QSocketNotifier>
#include <QWidget>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

namespace kalmo {
namespace {

constexpr std::array<int, 3> ClosingSignals = {SIGTERM, SIGINT, SIGHUP};

// Read by the handler, which may run on any thread at any moment: a plain int that is set before the handlers
// are installed and cleared only after they are removed.
volatile std::sig_atomic_t g_signalFd = -1;

void OnClosingSignal(int) {
    const int savedErrno = errno;
    const std::uint64_t one = 1;
    // A full counter only means a close is already pending.
    [[maybe_unused]] const ssize_t written = ::write(g_signalFd, &one, sizeof one);
    errno = savedErrno;
}

} // namespace

SignalCloser::SignalCloser(QWidget* window)
    : m_window(window), m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), m_notifier(nullptr) {
    if (m_fd < 0) {
        throw std::system_error(errno, std::generic_category(), "eventfd");
    }
    g_signalFd = m_fd;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalCloser::OnSignal);

    struct sigaction action = {};
    action.sa_handler = OnClosingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : ClosingSignals) {
        ::sigaction(signal, &action, nullptr);
    }
}

SignalCloser::~SignalCloser() {
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : ClosingSignals) {
        ::sigaction(signal, &action, nullptr);
    }
    delete m_notifier;
    g_signalFd = -1;
    ::close(m_fd);
}

void SignalCloser::OnSignal() {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(m_fd, &count, sizeof count);
    if (m_window) {
        m_window->close();
    }
}

} // namespace kalmo
