// The Qt window's controls: places, captions, fonts and tab order, and nothing running before the first show.

#include "delivery/RouteDelivery.h"
#include "intake/TFileChangeThread.h"
#include "tests/window/qt/QtFixture.h"
#include "window/qt/DirectoryEdit.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace kalmo::test {
namespace {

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

class LayoutTest : public QtWindowTest {
protected:
    LayoutTest() { Create(); }
};

TEST_F(LayoutTest, EveryControlAtItsPlaceWithItsCaption) {
    TForm1& form = Form();
    EXPECT_EQ(form.windowTitle(), "Kalmo");
    EXPECT_EQ(form.pos(), QPoint(0, 0));
    EXPECT_EQ(form.size(), QSize(560, 581)); // inside a 576 x 620 frame
    EXPECT_EQ(form.font().family(), "Tahoma");
    EXPECT_EQ(form.font().pixelSize(), 11);
    EXPECT_EQ(form.palette().color(QPalette::Window), form.palette().color(QPalette::Button));

    QWidget* previous = nullptr;
    for (const Control& control : Controls) {
        SCOPED_TRACE(control.name);
        auto* widget = form.findChild<QWidget*>(control.name);
        ASSERT_NE(widget, nullptr);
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
            const QObjectList& children = form.children();
            EXPECT_LT(children.indexOf(previous), children.indexOf(widget));
        }
        previous = widget;
    }
    // Whatever font stands in for Tahoma, no caption runs into the control beside it.
    for (const Control& a : Controls) {
        for (const Control& b : Controls) {
            const QRect first = form.findChild<QWidget*>(a.name)->geometry();
            const QRect second = form.findChild<QWidget*>(b.name)->geometry();
            EXPECT_TRUE(&a == &b || !first.intersects(second)) << a.name << " overlaps " << b.name;
        }
    }
    EXPECT_EQ(form.findChild<QPushButton*>("Bt_ClrFiles")->text(), "Markierte Dateien löschen");
    EXPECT_EQ(form.CB_DaveruroroPfad->text(), "Eigene Dateien");
    for (QListWidget* box : {form.PDAFileCLB, form.PCFilesCLB}) {
        EXPECT_EQ(box->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    }
}

TEST_F(LayoutTest, TabOrderRunsFromTheFolderToTheButton) {
    TForm1& form = Form();
    std::vector<QString> order;
    QWidget* widget = form.CB_DaveruroroPfad;
    do {
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(&form) && widget != &form) {
            order.push_back(widget->objectName());
        }
        widget = widget->nextInFocusChain();
    } while (widget != form.CB_DaveruroroPfad);
    EXPECT_EQ(order, (std::vector<QString>{"CB_DaveruroroPfad", "PDAFileCLB", "PCFilesCLB", "Bt_ClrFiles"}));
}

TEST_F(LayoutTest, NothingRunsBeforeTheFirstShow) {
    TForm1& form = Form();
    EXPECT_TRUE(form.Lbl_DirChange->isVisibleTo(&form));
    EXPECT_FALSE(form.Ti_Auswertung->isActive());
    EXPECT_EQ(form.Ti_Auswertung->interval(), 1000);
    EXPECT_EQ(form.Logic().Delivery()->Watcher().RouteQueue(), nullptr);
}

} // namespace
} // namespace kalmo::test
