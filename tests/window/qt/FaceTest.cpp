// The Qt window as a face of the window's logic: the user's input reaches the logic, what the logic says is
// drawn, and the window's placement goes to the settings file and comes back from it.

#include "settings/IniContent.h"
#include "tests/window/qt/QtFixture.h"
#include "window/qt/DirectoryEdit.h"
#include "window/qt/ErrorReporter.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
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
    Form().AddItem(FormFace::FileList::Pc, "Route.txt");
    Form().AddItem(FormFace::FileList::Pc, longName);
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

TEST_F(FaceTest, AnErrorIsShownInItsOwnWindowAndRepeatsAreCounted) {
    Create();
    Form().ShowError("Datei x kann nicht geöffnet werden. Zugriff verweigert");
    Form().ShowError("Datei x kann nicht geöffnet werden. Zugriff verweigert");
    EXPECT_TRUE(Form().Errors().isVisible());
    EXPECT_EQ(Form().Errors().Text(), "Datei x kann nicht geöffnet werden. Zugriff verweigert (2×)");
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
