#pragma once

#include "window/FormFace.h"

#include <QObject>
#include <QPoint>
#include <QSize>

class QWidget;

namespace kalmo {

// The placement of a Qt window in the form of the Windows placement record, for the settings file.
//
// The normal position is the outer rectangle of the window in its normal state (left, top, right, bottom),
// relative to the primary screen's work area. Its size counts a sizeable window's frame of 8 pixels and title
// bar of 31 pixels around the client area, whatever frame the window manager draws, so that the designed
// window stores 0,0,576,620 everywhere and a stored rectangle gives the same window on every platform. The
// window manager decides minimised and maximised positions here: they are reported unset (-1,-1), and flags
// 0.
class WindowPlacement : public QObject {
public:
    static constexpr int FrameWidth = 8;
    static constexpr int TitleHeight = 31;

    explicit WindowPlacement(QWidget& window);

    FormFace::Placement Get() const;
    // As Windows does, a placement is made no larger than the screens together, and one wholly outside them
    // is brought back into the work area.
    void Set(const FormFace::Placement& placement);
    // Minimised is asked for once the window is shown: the window opens normal, then the program goes to the
    // task bar.
    void SetState(FormFace::WindowState state);
    static FormFace::Screen PrimaryScreen();

protected:
    // Follows the window's place and size while it is neither minimised nor maximised.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool InNormalState() const;

    QWidget& m_window;
    // The window's frame position and client size when it was last in its normal state: what Windows keeps as
    // the normal position. Qt's own normal geometry of a window maximised before it was ever mapped lacks the
    // frame, so it is tracked here.
    QPoint m_normalPos;
    QSize m_normalSize;
};

} // namespace kalmo
