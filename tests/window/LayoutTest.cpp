/*
 * Tests the Qt window TForm1, each built over a fresh temporary settings folder. The layout tests
 * check each designed control from the Controls table by object name: its parent, font, place,
 * caption, stacking order and tab order, all before the window is ever shown. The StartTest cases
 * use the WindowTest fixture, which owns m_form and m_settings, to check the first show: it hides
 * the notice, starts the timer, and hands the folder text to the watcher. Showing the window again
 * must not repeat that work, and destroying the window must end promptly even when the watcher is
 * blocked or never opened its folder.
 */
#include "tests/window/WindowFixture.h"
#include "window/DirectoryEdit.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace kalmo::test {
namespace {

// One row per designed control; name is the objectName that findChild looks up, so a renamed
// widget fails the ASSERT_NE below rather than being skipped.
struct Control {
    const char* name;
    QRect geometry; // a label's width follows its caption and is checked against it instead
    QString caption;
};

// Every control at its designed place, in the order the window creates them.
const std::vector<Control> Controls = {
    {"Lbl_TomTomTPfad", {114, 96, 3, 13}, ""},
    {"Lbl_PDAConnect", {114, 72, 3, 13}, ""},
    {"Label3", {24, 72, 82, 13}, "Pocket PC          :"},
    {"Label4", {24, 96, 83, 13}, "Pocket PC Pfad  :"},
    {"Label5", {24, 40, 82, 13}, "Weglistenpfad   :"},
    {"Lbl_DirChange",
     {112, 16, 360, 13},
     "Nach einem Verzeichnisswechsel muss das Programm neu gestartet werden"},
    {"Label7", {24, 120, 81, 13}, "Letzte Route     :"},
    {"Lbl_LastRoute", {114, 120, 3, 13}, ""},
    {"Label9", {24, 168, 122, 13}, "Reiserouten im Pocket PC"},
    {"Label10", {296, 168, 79, 13}, "Weglisten im  PC"},
    {"CB_DaveruroroPfad", {112, 40, 305, 21}, "Eigene Dateien"},
    {"PDAFileCLB", {24, 192, 233, 305}, ""},
    {"PCFilesCLB", {288, 192, 241, 305}, ""},
    {"Bt_ClrFiles", {32, 528, 497, 25}, "Markierte Dateien löschen"},
};

// Non-label widgets must match their designed rectangle exactly. Labels are checked by position, a
// fixed height of 13 and a width that covers the caption, because label width depends on the font
// actually used.
TEST(LayoutTest, EveryControlAtItsPlaceWithItsCaption) {
    TempFolder settings("kalmo-settings");
    TForm1 form(settings.Path().string());
    EXPECT_EQ(form.windowTitle(), "Kalmo");
    EXPECT_EQ(form.pos(), QPoint(0, 0));
    EXPECT_EQ(form.size(), QSize(560, 581)); // inside a 576 x 620 frame
    EXPECT_EQ(form.font().family(), "Tahoma");
    EXPECT_EQ(form.font().pixelSize(), 11);
    // The window background must use the same palette colour as button faces.
    EXPECT_EQ(form.palette().color(QPalette::Window), form.palette().color(QPalette::Button));

    QWidget* previous = nullptr;
    for (const Control& control : Controls) {
        SCOPED_TRACE(control.name);
        auto* widget = form.findChild<QWidget*>(control.name);
        ASSERT_NE(widget, nullptr);
        // findChild also finds grandchildren, so this line is what proves each control sits
        // directly on the form.
        EXPECT_EQ(widget->parentWidget(), &form);
        EXPECT_EQ(widget->font(), form.font());
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            EXPECT_EQ(label->text(), control.caption);
            EXPECT_EQ(label->pos(), control.geometry.topLeft());
            EXPECT_EQ(label->height(), 13);
            // The whole caption shows, whatever font stands in for Tahoma.
            EXPECT_GE(label->width(), std::max(3, label->fontMetrics().horizontalAdvance(control.caption)));
            EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);
        } else {
            EXPECT_EQ(widget->geometry(), control.geometry);
        }
        // Creation order is stacking order: each control lies above the one created before it.
        if (previous != nullptr) {
            // children() keeps the order in which children were parented, and a later sibling is
            // drawn above an earlier one.
            const QObjectList& children = form.children();
            EXPECT_LT(children.indexOf(previous), children.indexOf(widget));
        }
        previous = widget;
    }
    // Whatever font stands in for Tahoma, no caption runs into the control beside it.
    for (const Control& a : Controls) {
        for (const Control& b : Controls) {
            // Every ordered pair is tested, so each overlap is reported from both sides; the
            // address check skips comparing a control with itself.
            const QRect first = form.findChild<QWidget*>(a.name)->geometry();
            const QRect second = form.findChild<QWidget*>(b.name)->geometry();
            EXPECT_TRUE(&a == &b || !first.intersects(second)) << a.name << " overlaps " << b.name;
        }
    }
    EXPECT_EQ(form.findChild<QPushButton*>("Bt_ClrFiles")->text(), "Markierte Dateien löschen");
    EXPECT_EQ(form.CB_DaveruroroPfad->text(), "Eigene Dateien");
    // Both check list boxes must have uniformItemSizes turned on.
    for (QListWidget* box : {form.PDAFileCLB, form.PCFilesCLB}) {
        EXPECT_TRUE(box->uniformItemSizes());
    }
}

// Walks the focus chain once around, from the folder field back to it, keeping only widgets that
// take Tab focus. Labels have NoFocus and drop out, and the form itself is excluded by name.
TEST(LayoutTest, TabOrderRunsFromTheFolderToTheButton) {
    TempFolder settings("kalmo-settings");
    TForm1 form(settings.Path().string());
    std::vector<QString> order;
    QWidget* widget = form.CB_DaveruroroPfad;
    do {
        // The window is never shown here, so isVisibleTo(&form) is used instead of isVisible,
        // which would be false for every widget.
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(&form) && widget != &form) {
            order.push_back(widget->objectName());
        }
        widget = widget->nextInFocusChain();
    } while (widget != form.CB_DaveruroroPfad);
    EXPECT_EQ(order, (std::vector<QString>{"CB_DaveruroroPfad", "PDAFileCLB", "PCFilesCLB", "Bt_ClrFiles"}));
}

// Construction alone leaves the notice visible, the 1000 ms timer stopped and the watcher without
// a route queue, although both worker objects already exist.
TEST(LayoutTest, NothingRunsBeforeTheFirstShow) {
    TempFolder settings("kalmo-settings");
    TForm1 form(settings.Path().string());
    EXPECT_TRUE(form.Lbl_DirChange->isVisibleTo(&form));
    EXPECT_FALSE(form.Ti_Auswertung->isActive());
    EXPECT_EQ(form.Ti_Auswertung->interval(), 1000);
    ASSERT_NE(form.FPDAThread, nullptr);
    ASSERT_NE(form.FFileThread, nullptr);
    EXPECT_EQ(form.FFileThread->RouteQueue(), nullptr);
}

class StartTest : public WindowTest {};

TEST_F(StartTest, FirstShowHidesTheNoticeAndStartsWorkersAndTimer) {
    m_form = std::make_unique<TForm1>(m_settings.Path().string());
    // The folder text is set before show so that the first show hands exactly this folder to the
    // watcher.
    m_form->CB_DaveruroroPfad->setText(QString::fromStdString(RouteFolder().string()));
    m_form->show();
    EXPECT_FALSE(m_form->Lbl_DirChange->isVisible());
    EXPECT_TRUE(m_form->Ti_Auswertung->isActive());
    EXPECT_EQ(m_form->FFileThread->WatchPath(), RouteFolder().string());
    // The watcher creates its route queue on its own thread, so the test polls for it instead of
    // checking right after show.
    EXPECT_TRUE(WaitUntil([this] { return m_form->FFileThread->RouteQueue() != nullptr; }));
    EXPECT_TRUE(WaitForConnection());
}

// Minimizing, hiding and restoring each show the window again. A still-visible notice and an
// unchanged watch path prove the first-show work ran only once.
TEST_F(StartTest, ShowingAgainDoesNotStartAnythingAgain) {
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    m_form->Ti_Auswertung->start();
    TempFolder other("kalmo-other");
    m_form->CB_DaveruroroPfad->setText(QString::fromStdString(other.Path().string()));
    ASSERT_TRUE(m_form->Lbl_DirChange->isVisible());

    m_form->showMinimized();
    m_form->hide();
    m_form->showNormal();
    EXPECT_TRUE(m_form->Lbl_DirChange->isVisible());
    EXPECT_TRUE(m_form->Ti_Auswertung->isActive());
    // The watcher was handed the folder once, at the first show.
    EXPECT_EQ(m_form->FFileThread->WatchPath(), RouteFolder().string());
}

TEST_F(StartTest, ClosingWhileTheWatcherIsBlockedEndsAtOnce) {
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    ASSERT_TRUE(WaitForConnection());
    m_form->close();
    // Destruction waits for both workers; the watcher sits in its change read and nothing changes in the
    // folder, so only closing the folder lets it end. A hang here is caught by the test's time limit.
    m_form.reset();
    SUCCEED();
}

TEST_F(StartTest, ClosingWithAFolderThatCouldNotBeOpened) {
    m_form = std::make_unique<TForm1>(m_settings.Path().string());
    // The folder does not exist, so the watcher never opens it; closing and destruction must still
    // return.
    m_form->CB_DaveruroroPfad->setText(QString::fromStdString((RouteFolder() / "missing").string()));
    m_form->show();
    m_form->close();
    m_form.reset();
    SUCCEED();
}

} // namespace
} // namespace kalmo::test
