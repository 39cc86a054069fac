/*
 * Converts a Qt window's place and size to and from a placement record relative to the primary
 * screen's work area, adding the fixed frame and title bar to the client size. The constructor
 * installs an event filter that records the frame position and client size on each move or resize
 * while the window is in its normal state. Get can therefore report the normal rectangle while the
 * window is minimised or maximised. Set fits a stored rectangle to the screens before applying it,
 * and SetState defers minimising to a queued call.
 */
#include "window/qt/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kalmo {
namespace {

QRect WorkArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

QRect Desktop() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->virtualGeometry() : QRect();
}

// The outer rectangle, in screen coordinates, that a stored one (relative to the work area) gives. A
// hand-edited file may hold any numbers.
QRect FitToScreens(const FormFace::Rect& rect) {
    const QRect workArea = WorkArea();
    const QRect desktop = Desktop();
    // The clamp runs in 64 bits so that a stored value plus the work area's origin cannot
    // overflow. The upper bound is raised to the lower one, so an empty desktop still yields the
    // minimum, for example a width of 2 * 8 + 1 = 17.
    const auto within = [](std::int64_t value, std::int64_t low, std::int64_t high) {
        return static_cast<int>(std::clamp(value, low, std::max(low, high)));
    };
    // A stored 0,0,576,620 gives 576 wide and 620 high; each is at least the frame plus one pixel
    // and at most the desktop.
    const int width =
        within(std::int64_t{rect.right} - rect.left, 2 * WindowPlacement::FrameWidth + 1, desktop.width());
    const int height =
        within(std::int64_t{rect.bottom} - rect.top,
               WindowPlacement::TitleHeight + WindowPlacement::FrameWidth + 1, desktop.height());
    QRect outer(within(std::int64_t{workArea.left()} + rect.left, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX),
                within(std::int64_t{workArea.top()} + rect.top, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), width,
                height);
    // Only a rectangle touching no part of the desktop is moved. It is clamped so that it starts
    // inside the work area and, where it fits, ends there too, since right() + 1 is the area's
    // exclusive end.
    if (!outer.intersects(desktop)) {
        outer.moveTo(within(outer.left(), workArea.left(), workArea.right() + 1 - width),
                     within(outer.top(), workArea.top(), workArea.bottom() + 1 - height));
    }
    return outer;
}

} // namespace

WindowPlacement::WindowPlacement(QWidget& window)
    : QObject(&window), m_window(window), m_normalPos(window.pos()), m_normalSize(window.size()) {
    m_window.installEventFilter(this);
}

bool WindowPlacement::InNormalState() const {
    return !(m_window.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_window && (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
        InNormalState()) {
        m_normalPos = m_window.pos();
        m_normalSize = m_window.size();
    }
    // Returning false lets the window still receive every move and resize.
    return false;
}

FormFace::Placement WindowPlacement::Get() const {
    FormFace::Placement placement;
    // Minimised gives showCmd 2 and maximised gives 3; any other state keeps the record's default.
    if (m_window.isMinimized()) {
        placement.showCmd = 2;
    } else if (m_window.isMaximized()) {
        placement.showCmd = 3;
    }
    // With pos 100,50, a work area at 0,0 and a client size of 560x589, the record is
    // 100,50,676,670.
    const QPoint topLeft = (InNormalState() ? m_window.pos() : m_normalPos) - WorkArea().topLeft();
    const QSize size = InNormalState() ? m_window.size() : m_normalSize;
    placement.normalPosition = {topLeft.x(), topLeft.y(), topLeft.x() + size.width() + 2 * FrameWidth,
                                topLeft.y() + size.height() + TitleHeight + FrameWidth};
    return placement;
}

void WindowPlacement::Set(const FormFace::Placement& placement) {
    const QRect outer = FitToScreens(placement.normalPosition);
    m_window.move(outer.topLeft());
    // move takes the frame position and resize takes the client size, so 576x620 outer becomes
    // 560x589.
    m_window.resize(outer.width() - 2 * FrameWidth, outer.height() - TitleHeight - FrameWidth);
    // Updated at once so that Get returns the new rectangle even before any move or resize has
    // been filtered.
    m_normalPos = m_window.pos();
    m_normalSize = m_window.size();
}

void WindowPlacement::SetState(FormFace::WindowState state) {
    // Keeps the other state flags, such as full screen, while dropping minimised and maximised.
    const Qt::WindowStates normal = m_window.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    switch (state) {
    case FormFace::WindowState::Maximized:
        m_window.setWindowState(normal | Qt::WindowMaximized);
        break;
    case FormFace::WindowState::Minimized: {
        m_window.setWindowState(normal);
        // If the window is destroyed before the queued call runs, the pointer is null and nothing
        // happens.
        QPointer<QWidget> window(&m_window);
        QMetaObject::invokeMethod(
            &m_window,
            [window] {
                if (window) {
                    window->showMinimized();
                }
            },
            Qt::QueuedConnection);
        break;
    }
    case FormFace::WindowState::Normal:
        m_window.setWindowState(normal);
        break;
    }
}

FormFace::Screen WindowPlacement::PrimaryScreen() {
    FormFace::Screen facts;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        facts.width = screen->geometry().width();
        facts.height = screen->geometry().height();
        // With no primary screen, the facts keep their defaults.
        facts.pixelsPerInch = static_cast<int>(std::lround(screen->logicalDotsPerInch()));
    }
    return facts;
}

} // namespace kalmo
