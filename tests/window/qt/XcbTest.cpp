// The window on a real X server: shown, exposed, drawn and driven by key presses. With KALMO_SCREENSHOT set,
// the drawn window is saved there as a PNG file.

#include "delivery/HandheldLink.h"
#include "delivery/RouteDelivery.h"
#include "device/TPDAConnectThread.h"
#include "intake/TFileChangeThread.h"
#include "tests/support/DeliveryAccess.h"
#include "tests/window/qt/QtFixture.h"
#include "window/qt/DirectoryEdit.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <clocale>
#include <cstdlib>

namespace kalmo::test {
namespace {

class XcbTest : public QtWindowTest {
protected:
    // Writes a route list and waits until the watcher has queued it.
    void QueueRoute(const std::string& name, const std::string& content) {
        WriteFile(RouteFolder() / name, content);
        ASSERT_TRUE(WaitUntilShown([this] {
            const auto queue = m_form->Logic().Delivery()->Watcher().RouteQueue();
            return queue && queue->Count() > 0;
        }));
    }
    bool WaitForDeviceFiles(int count) {
        return WaitUntilShown([&] {
            return DeviceOf<HandheldLink>(*m_form->Logic().Delivery()).Monitor().DeviceFiles().Count() >=
                   count;
        });
    }
};

const std::string TwoWayPoints = "Start bei Abzweig (840305,4812345) Ulm.\r\n"
                                 "Ziel bei Rathaus (1053420,4822000) Augsburg.\r\n";

TEST_F(XcbTest, WindowIsShownDrawnAndDrivenByKeys) {
    ASSERT_EQ(QApplication::platformName(), "xcb");
    for (const char* name : {"Ulm-Augsburg.itn", "Bodensee.itn", "Alb-Runde.itn"}) {
        WriteFile(DeviceFolder() / name, "x");
    }
    for (const char* name : {"Ulm-Augsburg.txt", "Bodensee.txt", "Alb-Runde.txt"}) {
        WriteFile(RouteFolder() / name, TwoWayPoints);
    }
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
    // Without a window manager the window is placed where it asks to be, frame and all.
    EXPECT_EQ(m_form->mapToGlobal(QPoint(0, 0)), QPoint(0, 0));

    ASSERT_NO_FATAL_FAILURE(QueueRoute("Schwarzwald.txt", TwoWayPoints));
    ASSERT_TRUE(WaitForConnection());
    ASSERT_TRUE(WaitForDeviceFiles(3));
    RunTick();
    ASSERT_TRUE(WaitForDeviceFiles(4));
    RunTick();
    ASSERT_EQ(m_form->PDAFileCLB->count(), 4);
    Tick(m_form->PCFilesCLB, 1);

    // Keys reach the controls in their tab order, from the route folder field on, where the focus starts.
    m_form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
    EXPECT_TRUE(WaitUntilShown([this] { return QApplication::focusWidget() == m_form->CB_DaveruroroPfad; }))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    std::vector<QString> order;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(WaitUntilShown([] { return QApplication::focusWidget() != nullptr; }));
        order.push_back(QApplication::focusWidget()->objectName());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(order, (std::vector<QString>{"CB_DaveruroroPfad", "PDAFileCLB", "PCFilesCLB", "Bt_ClrFiles"}));
    QString start;
    m_form->CB_DaveruroroPfad->SetFolderBrowser([&start](QWidget*, const QString& folder) {
        start = folder;
        return QString();
    });
    m_form->CB_DaveruroroPfad->setFocus();
    ASSERT_TRUE(WaitUntilShown([this] { return m_form->CB_DaveruroroPfad->hasFocus(); }));
    QTest::keyClick(m_form->CB_DaveruroroPfad, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(start, QString::fromStdString(RouteFolder().string()));
    // The browser reached by the field's icon: afterwards the field has the focus.
    m_form->PCFilesCLB->setFocus();
    ASSERT_TRUE(WaitUntilShown([this] { return m_form->PCFilesCLB->hasFocus(); }));
    m_form->CB_DaveruroroPfad->BrowseAction()->trigger();
    EXPECT_TRUE(WaitUntilShown([this] { return m_form->CB_DaveruroroPfad->hasFocus(); }));
    m_form->PDAFileCLB->setFocus();

    const QImage image = m_form->grab().toImage();
    ASSERT_EQ(image.size(), QSize(560, 581) * image.devicePixelRatio());
    // The background is the button face, where no control lies.
    EXPECT_EQ(image.pixelColor(5, 5), m_form->palette().color(QPalette::Button));
    if (const char* path = std::getenv("KALMO_SCREENSHOT")) {
        EXPECT_TRUE(image.save(path, "PNG")) << path;
    }
}

// Enlarged, the window gives its room to the lists and the captions; a "Letzte Route" longer than its room
// ends in "…", and the mouse resting on it shows it whole. With KALMO_SCREENSHOT_ENLARGED set, the screen
// with the window and the tooltip is saved there as a PNG file.
TEST_F(XcbTest, AnEnlargedWindowCutsALongRouteAndItsTooltipShowsItWhole) {
    const std::string name = "Rundfahrt vom Bodensee durch den Schwarzwald und über die Schwäbische Alb nach "
                             "Augsburg und zurück an den Ammersee";
    for (const char* itinerary : {"Ulm-Augsburg.itn", "Bodensee.itn"}) {
        WriteFile(DeviceFolder() / itinerary, "x");
    }
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
    m_form->resize(760, 640);
    ASSERT_TRUE(WaitUntilShown([this] { return m_form->width() == 760; }));
    ASSERT_NO_FATAL_FAILURE(QueueRoute(name + ".txt", TwoWayPoints));
    ASSERT_TRUE(WaitForConnection());
    RunTick();
    ASSERT_TRUE(WaitForDeviceFiles(3));
    RunTick();
    const QString lastRoute = QString::fromStdString("\\SD CARD\\ITN\\" + name + ".itn");
    ASSERT_EQ(m_form->Lbl_LastRoute->text(), lastRoute);
    EXPECT_TRUE(m_form->Lbl_LastRoute->IsCut());
    EXPECT_EQ(m_form->Lbl_LastRoute->geometry().right(), m_form->PCFilesCLB->geometry().right());
    EXPECT_EQ(m_form->PCFilesCLB->geometry().right(), 528 + 760 - 560);

    const QPoint resting(m_form->Lbl_LastRoute->width() * 2 / 3, m_form->Lbl_LastRoute->height() / 2);
    QTest::mouseMove(m_form->Lbl_LastRoute, resting);
    QHelpEvent hover(QEvent::ToolTip, resting, m_form->Lbl_LastRoute->mapToGlobal(resting));
    QApplication::sendEvent(m_form->Lbl_LastRoute, &hover);
    QWidget* tip = nullptr;
    ASSERT_TRUE(WaitUntilShown([&tip] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->inherits("QTipLabel") && widget->isVisible()) {
                tip = widget;
            }
        }
        return tip != nullptr && QTest::qWaitForWindowExposed(tip);
    }));
    EXPECT_EQ(QToolTip::text(), lastRoute);
    QTest::qWait(100);
    const QRect shown = m_form->frameGeometry().united(tip->frameGeometry());
    const QImage screen = QGuiApplication::primaryScreen()
                              ->grabWindow(0, shown.x(), shown.y(), shown.width(), shown.height())
                              .toImage();
    ASSERT_FALSE(screen.isNull());
    if (const char* path = std::getenv("KALMO_SCREENSHOT_ENLARGED")) {
        EXPECT_TRUE(screen.save(path, "PNG")) << path;
    }
}

} // namespace
} // namespace kalmo::test
