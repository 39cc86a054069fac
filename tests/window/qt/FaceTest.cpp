// The Qt window as a face of the window's logic: the user's input reaches the logic, what the logic says is
// drawn, and the window's placement goes to the settings file and comes back from it.

#include "settings/IniContent.h"
#include "tests/window/qt/QtFixture.h"
#include "window/FormDesign.h"
#include "window/qt/DirectoryEdit.h"
#include "window/qt/ErrorReporter.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QUrl>

namespace kalmo::test {
namespace {

namespace fs = std::filesystem;

// Stands in for the folder dialog: notes where it was asked to start and answers as told.
class FakeBrowser {
public:
    DirectoryEdit::FolderBrowser Browser() {
        return [this](QWidget*, const QString& start) {
            starts.push_back(start);
            return answer;
        };
    }
    QString answer;
    std::vector<QString> starts;
};

class FaceTest : public QtWindowTest {
protected:
    void Drop(const QUrl& url) {
        QMimeData data;
        data.setUrls({url});
        DirectoryEdit* edit = Form().CB_DaveruroroPfad;
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDragMoveEvent move(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &move);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &drop);
    }
    std::string Written(const char* key) const {
        const IniContent content = IniContent::Parse(ReadFile(IniPath()));
        return std::string(content.Value("Mainform", key).value_or("(none)"));
    }
};

TEST_F(FaceTest, ButtonAndAltDownOpenTheBrowserWhereTheLogicSaysAndAConfirmedFolderGoesBack) {
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    FakeBrowser browser;
    Form().CB_DaveruroroPfad->SetFolderBrowser(browser.Browser());
    const QString routes = QString::fromStdString(RouteFolder().string());

    // Cancelled: nothing changes.
    Form().CB_DaveruroroPfad->BrowseAction()->trigger();
    EXPECT_EQ(Form().CB_DaveruroroPfad->text(), routes);
    EXPECT_FALSE(Form().Lbl_DirChange->isVisible());

    browser.answer = "/srv/touren";
    QTest::keyClick(Form().CB_DaveruroroPfad, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(browser.starts, (std::vector<QString>{routes, routes}));
    EXPECT_EQ(Form().Logic().FolderText(), "/srv/touren");
    EXPECT_EQ(Form().CB_DaveruroroPfad->text(), "/srv/touren");
    EXPECT_TRUE(Form().Lbl_DirChange->isVisible());
}

// The folder dialog the user meets speaks German, as the program does, and opens at the folder in the field,
// or in the user's own folder where the field names none.
TEST_F(FaceTest, TheFolderDialogIsGermanAndOpensAtTheFieldsFolderElseAtHome) {
    const TempFolder home("kalmo-home-");
    const QByteArray homeBefore = qgetenv("HOME");
    qputenv("HOME", QByteArray::fromStdString(home.Path().string()));
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    struct Seen {
        QString title;
        QString lookIn;
        QString folder;
        QString button;
    };
    const auto openDialog = [this] {
        Seen seen;
        QTimer::singleShot(0, [&seen] {
            ASSERT_TRUE(
                WaitUntilShown([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); }));
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            seen.title = dialog->windowTitle();
            if (const auto* lookIn = dialog->findChild<QLabel*>("lookInLabel")) {
                seen.lookIn = lookIn->text();
            }
            seen.folder = dialog->directory().absolutePath();
            if (const auto* buttons = dialog->findChild<QDialogButtonBox*>()) {
                seen.button = buttons->button(QDialogButtonBox::Cancel)->text();
            }
            dialog->reject();
        });
        Form().CB_DaveruroroPfad->BrowseAction()->trigger();
        return seen;
    };
    const Seen atField = openDialog();
    EXPECT_EQ(atField.title.toStdString(), "Verzeichnis suchen");
    EXPECT_EQ(atField.lookIn.toStdString(), "Suchen in:");
    EXPECT_EQ(atField.button.toStdString(), "Abbrechen");
    EXPECT_EQ(atField.folder.toStdString(), RouteFolder().string());

    Form().Logic().FolderChosen((RouteFolder() / "fehlt").string());
    EXPECT_EQ(openDialog().folder.toStdString(), home.Path().string());
    qputenv("HOME", homeBefore);
}

// Qt's folder dialog gives names as text: a Latin-1 name comes back with a replacement character in place of
// its byte. Taken as it comes, it would be stored as a folder that does not exist and watched nowhere.
TEST_F(FaceTest, AFolderTheBrowserCannotNameInTheLocalesEncodingIsRefused) {
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    const std::string latin1 = RouteFolder().string() + "/Gr\xfcn";
    fs::create_directory(latin1);
    FakeBrowser browser;
    browser.answer = QFile::decodeName(QByteArray::fromStdString(latin1));
    ASSERT_TRUE(browser.answer.contains(QChar::ReplacementCharacter));
    Form().CB_DaveruroroPfad->SetFolderBrowser(browser.Browser());
    Form().CB_DaveruroroPfad->BrowseAction()->trigger();
    EXPECT_EQ(Form().Logic().FolderText(), RouteFolder().string());
    EXPECT_FALSE(Form().Lbl_DirChange->isVisible());
    EXPECT_TRUE(Form().Errors().Text().contains("kann nicht verwendet werden"))
        << Form().Errors().Text().toStdString();

    // A name that holds the replacement character itself is a name like any other.
    const std::string replacement = RouteFolder().string() + "/Gr\xef\xbf\xbdn";
    fs::create_directory(replacement);
    Form().CB_DaveruroroPfad->BrowseAction()->trigger();
    EXPECT_EQ(Form().Logic().FolderText(), replacement);
}

TEST_F(FaceTest, TextCannotBeTypedOrPasted) {
    Create();
    DirectoryEdit* edit = Form().CB_DaveruroroPfad;
    QApplication::clipboard()->setText("/tmp");
    QTest::keyClicks(edit, "abc");
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(edit->text(), "Eigene Dateien");
    EXPECT_EQ(Form().Logic().FolderText(), "Eigene Dateien");
    const std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
    ASSERT_FALSE(menu->actions().empty());
    for (const QAction* action : menu->actions()) {
        EXPECT_FALSE(action->text().contains("Paste") && action->isEnabled());
    }
}

// A dropped path reaches the logic as the bytes of the path, even where they are no valid UTF-8: the screen
// shows a replacement character, the logic keeps the name.
TEST_F(FaceTest, ADropHandsTheLogicThePathsBytes) {
    Create();
    WriteFile(RouteFolder() / "Route.txt", "x");
    ASSERT_NO_FATAL_FAILURE(
        Drop(QUrl::fromLocalFile(QString::fromStdString((RouteFolder() / "Route.txt").string()))));
    EXPECT_EQ(Form().Logic().FolderText(), RouteFolder().string() + "/");
    EXPECT_TRUE(Form().Lbl_DirChange->isVisibleTo(&Form()));

    const std::string latin1 = RouteFolder().string() + "/Gr\xfcn";
    fs::create_directory(latin1);
    const QByteArray encoded = QByteArray::fromStdString(RouteFolder().string()).toPercentEncoding("/");
    ASSERT_NO_FATAL_FAILURE(Drop(QUrl("file://" + QString::fromLatin1(encoded) + "/Gr%FCn")));
    EXPECT_EQ(Form().Logic().FolderText(), latin1);
    EXPECT_EQ(Form().CB_DaveruroroPfad->text(),
              QString::fromStdString(RouteFolder().string()) + "/Gr\uFFFDn");
}

TEST_F(FaceTest, TicksAndTheButtonReachTheLogicAndItsListsAreDrawn) {
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    ASSERT_TRUE(WaitForConnection());
    WriteFile(RouteFolder() / "a.txt", "x");
    WriteFile(RouteFolder() / "b.txt", "x");
    RunTick();
    EXPECT_EQ(Form().Lbl_PDAConnect->text(), "connected");
    EXPECT_EQ(Form().Lbl_TomTomTPfad->text(), "\\SD CARD\\ITN");
    EXPECT_GE(Form().Lbl_TomTomTPfad->width(),
              Form().Lbl_TomTomTPfad->fontMetrics().horizontalAdvance(Form().Lbl_TomTomTPfad->text()));
    ASSERT_EQ(Form().PCFilesCLB->count(), 2);
    const int a = Form().PCFilesCLB->item(0)->text() == "a.txt" ? 0 : 1;
    Tick(Form().PCFilesCLB, a);
    QTest::mouseClick(Form().Bt_ClrFiles, Qt::LeftButton);
    EXPECT_FALSE(fs::exists(RouteFolder() / "a.txt"));
    EXPECT_EQ(Entries(Form().PCFilesCLB), std::vector<std::string>{"b.txt"});
}

// A name wider than its list can be scrolled to its end; once no name is too wide, nothing scrolls.
TEST_F(FaceTest, AListScrollsSidewaysWhereANameIsWider) {
    Create();
    QListWidget* box = Form().PCFilesCLB;
    Form().show();
    const std::string longName = std::string(120, 'W') + ".txt";
    Form().InsertItem(FormFace::FileList::Pc, 0, "Route.txt");
    Form().InsertItem(FormFace::FileList::Pc, 1, longName);
    QCoreApplication::processEvents();
    box->scrollToBottom();
    box->horizontalScrollBar()->setValue(box->horizontalScrollBar()->maximum());
    QCoreApplication::processEvents();
    const QRect shown = box->visualItemRect(box->item(1));
    const int textEnd = shown.left() + box->style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                        box->fontMetrics().horizontalAdvance(QString::fromStdString(longName));
    EXPECT_GT(box->horizontalScrollBar()->maximum(), 0);
    EXPECT_LE(textEnd, box->viewport()->width()) << "the name's end cannot be scrolled into view";
    Form().RemoveItem(FormFace::FileList::Pc, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(box->horizontalScrollBar()->maximum(), 0);
}

// The tooltip Qt shows for a widget when the mouse rests on it, or empty when it shows none.
QString ShownToolTip(QWidget* widget) {
    // The last tip goes first; what is pending then (a window becoming active, say) would hide the next one
    // at once, and a tip that is gone but not yet deleted would take it with it.
    QToolTip::hideText();
    EXPECT_TRUE(WaitUntilShown([] { return !QToolTip::isVisible(); }));
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QPoint inside(1, widget->height() / 2);
    QHelpEvent event(QEvent::ToolTip, inside, widget->mapToGlobal(inside));
    QApplication::sendEvent(widget, &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// What a label shows: its pixels against those of a plain label of the given text in its place.
bool ShowsText(CaptionLabel* label, const QString& text) {
    QLabel plain(text, label->parentWidget());
    plain.setAlignment(label->alignment());
    plain.setGeometry(label->geometry());
    return label->grab().toImage() == plain.grab().toImage();
}

// A caption longer than its room ends in "…" at the right edge of the list below it, and the label's tooltip
// shows it whole; beside it, or alone, the tooltip the logic gives the label.
TEST_F(FaceTest, ALongCaptionIsCutWithAnEllipsisAndShownWholeInItsTooltip) {
    Create();
    Form().show();
    CaptionLabel* label = Form().Lbl_LastRoute;
    const int roomEnd = Form().PCFilesCLB->geometry().right() + 1;
    const QString longPath = "/media/anna/TOMTOM/ITN/" + QString(80, 'x') + "/Lange Tour.itn";
    Form().SetCaption(FormFace::Caption::LastRoute, longPath.toStdString());
    EXPECT_EQ(label->text(), longPath);
    EXPECT_EQ(label->geometry().right() + 1, roomEnd);
    EXPECT_TRUE(label->IsCut());
    EXPECT_TRUE(ShowsText(label, label->fontMetrics().elidedText(longPath, Qt::ElideRight, label->width())));
    EXPECT_TRUE(
        label->fontMetrics().elidedText(longPath, Qt::ElideRight, label->width()).endsWith(QChar(0x2026)));
    EXPECT_EQ(ShownToolTip(label), longPath);

    Form().SetCaptionToolTip(FormFace::Caption::LastRoute, "wartet auf den Navigator");
    EXPECT_EQ(ShownToolTip(label), longPath + "\nwartet auf den Navigator");
    Form().SetCaption(FormFace::Caption::LastRoute, "\\SD CARD\\ITN\\Route.itn");
    EXPECT_EQ(ShownToolTip(label), "wartet auf den Navigator");
    EXPECT_EQ(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
    EXPECT_TRUE(ShowsText(label, label->text()));
    Form().SetCaptionToolTip(FormFace::Caption::LastRoute, "");
    EXPECT_EQ(ShownToolTip(label), "");

    // The device folder's label too.
    Form().SetCaption(FormFace::Caption::DevicePath, longPath.toStdString());
    EXPECT_EQ(Form().Lbl_TomTomTPfad->geometry().right() + 1, roomEnd);
    EXPECT_EQ(ShownToolTip(Form().Lbl_TomTomTPfad), longPath);
}

// A larger window gives its room to the lists and the captions, as the design places them; back at the
// designed size every control is where it was.
TEST_F(FaceTest, ALargerWindowGivesItsRoomToTheListsAndTheCaptions) {
    Create();
    Form().show();
    std::vector<QRect> designed;
    for (QObject* child : Form().children()) {
        if (auto* widget = qobject_cast<QWidget*>(child); widget && widget->isVisibleTo(&Form())) {
            designed.push_back(widget->geometry());
        }
    }
    const QString longPath = "/media/anna/TOMTOM/ITN/" + QString(80, 'x') + "/Lange Tour.itn";
    Form().SetCaption(FormFace::Caption::LastRoute, longPath.toStdString());
    const int cutAt = Form().Lbl_LastRoute->width();

    Form().resize(560 + 241, 581 + 120);
    ASSERT_TRUE(WaitUntilShown([this] { return Form().width() == 801; }));
    const FormDesign::Size extra{241, 120};
    for (const FormDesign::ControlDesign& design : FormDesign::Controls()) {
        SCOPED_TRACE(design.name);
        const FormDesign::Rect place =
            FormDesign::Place(design.control, FormDesign::DesignedPlace(design.control), extra);
        const QRect geometry =
            Form().findChild<QWidget*>(QString::fromUtf8(design.name.data(), design.name.size()))->geometry();
        EXPECT_EQ(geometry.topLeft(), QPoint(place.left, place.top));
        if (design.kind != FormDesign::ControlKind::Label) {
            EXPECT_EQ(geometry.size(), QSize(place.width, place.height));
        }
    }
    EXPECT_EQ(Form().PCFilesCLB->geometry().right(), 528 + 241);
    EXPECT_EQ(Form().Lbl_LastRoute->width(), cutAt + 241);
    EXPECT_EQ(ShownToolTip(Form().Lbl_LastRoute), longPath);

    Form().resize(560, 581);
    Form().SetCaption(FormFace::Caption::LastRoute, "");
    ASSERT_TRUE(WaitUntilShown([this] { return Form().width() == 560; }));
    std::vector<QRect> back;
    for (QObject* child : Form().children()) {
        if (auto* widget = qobject_cast<QWidget*>(child); widget && widget->isVisibleTo(&Form())) {
            back.push_back(widget->geometry());
        }
    }
    EXPECT_EQ(back, designed);
}

// The folder field takes no typing: it looks so, as the system draws such a field, and says how a folder is
// picked.
TEST_F(FaceTest, TheFolderFieldLooksReadOnlyAndSaysHowAFolderIsPicked) {
    Create();
    DirectoryEdit* edit = Form().CB_DaveruroroPfad;
    EXPECT_EQ(edit->palette().color(QPalette::Base), Form().palette().color(QPalette::Window));
    EXPECT_NE(edit->palette().color(QPalette::Base), Form().PCFilesCLB->palette().color(QPalette::Base));
    EXPECT_EQ(ShownToolTip(edit).toStdString(), "Ordner mit der Schaltfläche rechts wählen (oder Alt+Unten)");
    EXPECT_EQ(edit->BrowseAction()->toolTip().toStdString(), "Ordner wählen (Alt+Unten)");
}

TEST_F(FaceTest, AnErrorIsShownInItsOwnWindowAndRepeatsAreCounted) {
    Create();
    Form().ShowError("Datei x kann nicht geöffnet werden. Zugriff verweigert");
    Form().ShowError("Datei x kann nicht geöffnet werden. Zugriff verweigert");
    EXPECT_TRUE(Form().Errors().isVisible());
    // "[14:05:09] Datei x ... (2×, zuletzt 14:05:09)": the time of day, twice.
    const QRegularExpression told("^\\[\\d\\d:\\d\\d:\\d\\d\\] Datei x kann nicht geöffnet werden\\. Zugriff "
                                  "verweigert \\(2×, zuletzt \\d\\d:\\d\\d:\\d\\d\\)$");
    EXPECT_TRUE(told.match(Form().Errors().Text()).hasMatch()) << Form().Errors().Text().toStdString();
}

// The placement the settings file holds in the form of the Windows placement record becomes the window's
// place and size, and comes back the same at the end.
TEST_F(FaceTest, TheNextStartRestoresPlaceSizeAndState) {
    Create();
    Form().show();
    Form().move(123, 45);
    Form().resize(640, 600);
    Form().showMaximized();
    ASSERT_TRUE(WaitUntilShown([this] { return Form().isMaximized(); }));
    CloseWindow();
    EXPECT_EQ(Written("NormPos"), "123,45,779,684");
    EXPECT_EQ(Written("ShowCmd"), "3");

    Create();
    Form().show();
    EXPECT_TRUE(Form().isMaximized());
    Form().showNormal();
    ASSERT_TRUE(WaitUntilShown([this] { return !Form().isMaximized(); }));
    EXPECT_EQ(Form().pos(), QPoint(123, 45));
    EXPECT_EQ(Form().size(), QSize(640, 600));
}

TEST_F(FaceTest, AStoredPlacementIsKeptOnTheScreensAndMinimisingComesAfterTheShow) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    const QRect desktop = screen->virtualGeometry();
    struct Case {
        const char* stored;
        QRect client; // the window's place and client size after the start
    };
    for (const Case& c :
         {Case{"5000,5000,5576,5620", QRect(area.right() + 1 - 576, area.bottom() + 1 - 620, 560, 581)},
          Case{"-2147483648,-2147483648,2147483647,2147483647",
               QRect(area.left(), area.top(), desktop.width() - 16, desktop.height() - 39)},
          // Too small for the controls: as small as still shows them all.
          Case{"10,10,60,40", QRect(area.left() + 10, area.top() + 10, 553, 577)}}) {
        SCOPED_TRACE(c.stored);
        WriteFile(IniPath(), std::string("[Mainform]\r\nNormPos=") + c.stored + "\r\n");
        Create();
        Form().show();
        EXPECT_EQ(Form().pos(), c.client.topLeft());
        EXPECT_EQ(Form().size(), c.client.size());
        m_form.reset();
    }
    WriteFile(IniPath(), "[Mainform]\r\nShowCmd=2\r\n");
    Create();
    Form().show();
    EXPECT_FALSE(Form().isMinimized());
    EXPECT_TRUE(WaitUntilShown([this] { return Form().isMinimized(); }));
    EXPECT_EQ(Form().GetPlacement().showCmd, 2);
}

} // namespace
} // namespace kalmo::test
