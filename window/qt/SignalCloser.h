#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class QSocketNotifier;

namespace kalmo {

// Closes a window when the process receives SIGTERM, SIGINT or SIGHUP, as its close box would: the settings
// are stored and the workers stopped on the way out. The signal handler only writes an eventfd; the window is
// closed from the event loop, where that is allowed. One instance at a time.
class SignalCloser : public QObject {
    Q_OBJECT

public:
    explicit SignalCloser(QWidget* window);
    ~SignalCloser() override;
    SignalCloser(const SignalCloser&) = delete;
    SignalCloser& operator=(const SignalCloser&) = delete;

private:
    void OnSignal();

    QPointer<QWidget> m_window;
    int m_fd;
    QSocketNotifier* m_notifier;
};

} // namespace kalmo
