#include "window/DirectoryEdit.h"

#include "tests/window/WindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

namespace kalmo::test {
namespace {

// Stands in for the folder dialog: notes where it was asked to start and answers as told.
class FakeBrowser {
public:
    DirectoryEdit::FolderBrowser Browser() {
        // The callable captures this, so the FakeBrowser must outlive any edit holding it.
        return [this](QWidget*, const QString& start) {
            starts.push_back(start);
            return answer;
        };
    }
    // An empty answer stands for a cancelled dialog.
    QString answer;
    std::vector<QString> starts;
};

class DirectoryEditTest : public testing::Test {
protected:
    // m_browser is declared before m_edit, so it is built first and destroyed after the edit that
    // holds its callable.
    DirectoryEditTest() { m_edit.SetFolderBrowser(m_browser.Browser()); }

    // Sends enter, move and drop in the order a real drag does; the assertion on enter stops the
    // drop early, so callers wrap Drop in ASSERT_NO_FATAL_FAILURE.
    void Drop(const QString& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&m_edit, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDragMoveEvent move(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&m_edit, &move);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&m_edit, &drop);
    }

    TempFolder m_folder{"kalmo-edit"};
    FakeBrowser m_browser;
    DirectoryEdit m_edit;
};

TEST_F(DirectoryEditTest, BrowserStartsAtTheFolderShownIfItExists) {
    const QString existing = QString::fromStdString(m_folder.Path().string());
    const QString chosen = existing + "/chosen";
    struct Case {
        QString text;
        QString start;
    };
    // In order: nothing chosen yet, then a folder is chosen in each row, which an emptied field starts at.
    for (const Case& c :
         {Case{"", "/"}, Case{existing, existing}, Case{existing + "/missing", "/"}, Case{"", chosen}}) {
        SCOPED_TRACE(c.text.toStdString());
        m_edit.setText(c.text);
        // Rows with empty text cancel and the others confirm chosen, so the last row starts at
        // chosen only because the rows before it picked it; the missing folder starts at "/"
        // despite that earlier pick.
        m_browser.answer = c.text.isEmpty() ? QString() : chosen;
        m_edit.Browse();
        ASSERT_FALSE(m_browser.starts.empty());
        EXPECT_EQ(m_browser.starts.back(), c.start);
    }
}

TEST_F(DirectoryEditTest, ButtonAndAltDownOpenTheBrowserAndConfirmingReplacesTheText) {
    m_edit.setText("Eigene Dateien");
    QSignalSpy changes(&m_edit, &DirectoryEdit::Change);
    m_browser.answer = "/srv/touren";
    m_edit.BrowseAction()->trigger();
    EXPECT_EQ(m_edit.text(), "/srv/touren");
    m_browser.answer = "/srv/andere";
    // Alt+Down is a second way to open the dialog; two recorded starts and two Change signals show
    // both ways opened it and confirmed.
    QTest::keyClick(&m_edit, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(m_edit.text(), "/srv/andere");
    EXPECT_EQ(m_browser.starts.size(), 2u);
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(DirectoryEditTest, CancellingChangesNothing) {
    m_edit.setText("Eigene Dateien");
    QSignalSpy changes(&m_edit, &DirectoryEdit::Change);
    m_browser.answer = QString();
    m_edit.Browse();
    EXPECT_EQ(m_edit.text(), "Eigene Dateien");
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(DirectoryEditTest, TextCannotBeTypedOrPasted) {
    m_edit.setText("Eigene Dateien");
    QSignalSpy changes(&m_edit, &DirectoryEdit::Change);
    // The clipboard holds a path, so a paste that got through would change the text.
    QApplication::clipboard()->setText("/tmp");
    QTest::keyClicks(&m_edit, "abc");
    QTest::keyClick(&m_edit, Qt::Key_Backspace);
    QTest::keyClick(&m_edit, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(&m_edit, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(m_edit.text(), "Eigene Dateien");
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(m_browser.starts.empty());
    const std::unique_ptr<QMenu> menu(m_edit.createStandardContextMenu());
    ASSERT_FALSE(menu->actions().empty());
    for (const QAction* action : menu->actions()) {
        // A Paste entry may be listed, but only disabled.
        EXPECT_FALSE(action->text().contains("Paste") && action->isEnabled());
    }
}

TEST_F(DirectoryEditTest, DroppedFolderGivesItsPathAndDroppedFileItsFolder) {
    const QString folder = QString::fromStdString(m_folder.Path().string());
    WriteFile(m_folder.Path() / "Route.txt", "x");
    ASSERT_NO_FATAL_FAILURE(Drop(folder));
    EXPECT_EQ(m_edit.text(), folder);
    m_edit.setText("Eigene Dateien");
    ASSERT_NO_FATAL_FAILURE(Drop(folder + "/Route.txt"));
    // A dropped file gives its folder with a trailing slash.
    EXPECT_EQ(m_edit.text(), folder + "/");
}

TEST(FolderNoticeTest, ShownByAPickedFolderNotByACancelledOne) {
    TempFolder routes("kalmo-routes");
    TempFolder settings("kalmo-settings");
    TForm1 form(settings.Path().string());
    form.CB_DaveruroroPfad->setText(QString::fromStdString(routes.Path().string()));
    form.show();
    // Stopping the evaluation timer keeps ticks out of the test.
    form.Ti_Auswertung->stop();
    FakeBrowser browser;
    form.CB_DaveruroroPfad->SetFolderBrowser(browser.Browser());
    // The answer is still empty here, so this first Browse is a cancel and the notice must stay
    // hidden.
    form.CB_DaveruroroPfad->Browse();
    EXPECT_FALSE(form.Lbl_DirChange->isVisible());
    browser.answer = "/srv/touren";
    form.CB_DaveruroroPfad->Browse();
    EXPECT_TRUE(form.Lbl_DirChange->isVisible());
    // The watcher goes on with the folder it opened at the start.
    EXPECT_EQ(form.FFileThread->WatchPath(), routes.Path().string());
}

} // namespace
} // namespace kalmo::test
