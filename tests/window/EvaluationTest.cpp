#include "tests/window/StandinControl.h"
#include "tests/window/WindowFixture.h"
#include "window/DirectoryEdit.h"
#include "window/ErrorReporter.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <algorithm>

namespace kalmo::test {
namespace {

class EvaluationTest : public WindowTest {
protected:
    QString Label(const char* name) { return m_form->findChild<QLabel*>(name)->text(); }
    std::vector<std::string> SortedEntries(const QListWidget* box) {
        std::vector<std::string> entries = Entries(box);
        std::sort(entries.begin(), entries.end());
        return entries;
    }
};

TEST_F(EvaluationTest, WithoutHandheldTheListIsEmptyAndTheQueueWaits) {
    DetachHandheld();
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    ASSERT_NO_FATAL_FAILURE(QueueRoute("Route.txt", TwoWayPoints));
    m_form->PDAFileCLB->addItem("left over");
    m_form->FPDAThread->DeviceFilesChanged = false;
    RunTick();
    EXPECT_EQ(Label("Lbl_PDAConnect"), "not connected");
    EXPECT_EQ(Label("Lbl_TomTomTPfad"), "");
    EXPECT_EQ(m_form->PDAFileCLB->count(), 0);
    EXPECT_TRUE(m_form->FPDAThread->DeviceFilesChanged);
    EXPECT_EQ(QueuedCount(), 1);

    // Attached again: the first tick that sees the folder lists it and takes the waiting route list.
    std::filesystem::create_directories(DeviceFolder());
    WriteFile(DeviceFolder() / "Alt.itn", "x");
    ASSERT_TRUE(WaitForConnection());
    ASSERT_TRUE(WaitForDeviceFiles({"Alt.itn"}));
    RunTick();
    EXPECT_EQ(Label("Lbl_PDAConnect"), "connected");
    EXPECT_EQ(Entries(m_form->PDAFileCLB), std::vector<std::string>{"Alt.itn"});
    EXPECT_EQ(ReadFile(DeviceFolder() / "Route.itn"), TwoWayPointsItinerary);
}

TEST_F(EvaluationTest, QueuedRouteListsGoOnePerTickOldestFirst) {
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    ASSERT_NO_FATAL_FAILURE(QueueRoute("Route 1.TXT", TwoWayPoints));
    ASSERT_NO_FATAL_FAILURE(QueueRoute("a.b.txt", TwoWayPoints));
    ASSERT_TRUE(WaitForConnection());

    RunTick();
    EXPECT_EQ(Label("Lbl_PDAConnect"), "connected");
    EXPECT_EQ(Label("Lbl_TomTomTPfad"), "\\SD CARD\\ITN");
    EXPECT_EQ(Label("Lbl_LastRoute"), "\\SD CARD\\ITN\\Route 1.itn");
    EXPECT_EQ(ReadFile(DeviceFolder() / "Route 1.itn"), TwoWayPointsItinerary);
    EXPECT_FALSE(std::filesystem::exists(DeviceFolder() / "a.b.itn"));
    EXPECT_EQ(QueuedCount(), 1);

    RunTick();
    EXPECT_EQ(Label("Lbl_LastRoute"), "\\SD CARD\\ITN\\a.b.itn");
    EXPECT_EQ(ReadFile(DeviceFolder() / "a.b.itn"), TwoWayPointsItinerary);
    EXPECT_EQ(QueuedCount(), 0);
}

TEST_F(EvaluationTest, RouteListWithoutWayPointsIsTakenAndNothingWritten) {
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    ASSERT_NO_FATAL_FAILURE(QueueRoute("leer.txt", "rechts abbiegen bei (1,2) x.\r\nkein Wegpunkt\r\n"));
    ASSERT_TRUE(WaitForConnection());
    RunTick();
    EXPECT_EQ(QueuedCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(DeviceFolder() / "leer.itn"));
    EXPECT_EQ(Label("Lbl_LastRoute"), "");
}

TEST_F(EvaluationTest, DeviceListShowsNamesHoldingItnInSmallLetters) {
    for (const char* name : {"Tour.itn", "ROUTE.ITN", "a.itn.bak", "b.txt"}) {
        WriteFile(DeviceFolder() / name, "x");
    }
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    ASSERT_TRUE(WaitForConnection());
    ASSERT_TRUE(WaitForDeviceFiles({"Tour.itn", "ROUTE.ITN", "a.itn.bak", "b.txt"}));
    RunTick();
    EXPECT_EQ(SortedEntries(m_form->PDAFileCLB), (std::vector<std::string>{"Tour.itn", "a.itn.bak"}));
    EXPECT_FALSE(m_form->FPDAThread->DeviceFilesChanged);

    // Without a change on the handheld the list is left alone, ticks and all.
    Tick(m_form->PDAFileCLB, 0);
    RunTick();
    EXPECT_EQ(m_form->PDAFileCLB->item(0)->checkState(), Qt::Checked);
}

TEST_F(EvaluationTest, RouteFolderListingTakesEveryTxtEntryOnce) {
    TempFolder other("kalmo-other");
    WriteFile(RouteFolder() / "Route.txt", "x");
    WriteFile(RouteFolder() / "UPPER.TXT", "x");
    WriteFile(RouteFolder() / "h.txt", "x");
    std::filesystem::permissions(RouteFolder() / "h.txt", std::filesystem::perms::none);
    std::filesystem::create_directory(RouteFolder() / "x.txt");
    WriteFile(RouteFolder() / ".txt", "x");
    WriteFile(RouteFolder() / ".versteckt.txt", "x");
    WriteFile(RouteFolder() / "a.txt.bak", "x");
    WriteFile(other.Path() / "ROUTE.TXT", "x");
    WriteFile(other.Path() / "neu.txt", "x");
    ASSERT_NO_FATAL_FAILURE(ShowWindow());

    RunTick();
    const std::vector<std::string> first = {"Route.txt", "UPPER.TXT", "h.txt", "x.txt"};
    EXPECT_EQ(SortedEntries(m_form->PCFilesCLB), first);
    std::filesystem::remove(RouteFolder() / "Route.txt");
    RunTick();
    EXPECT_EQ(SortedEntries(m_form->PCFilesCLB), first);

    // Another folder adds its names; one that differs from a listed name only in letter case is listed
    // already.
    m_form->CB_DaveruroroPfad->setText(QString::fromStdString(other.Path().string()));
    RunTick();
    EXPECT_EQ(SortedEntries(m_form->PCFilesCLB),
              (std::vector<std::string>{"Route.txt", "UPPER.TXT", "h.txt", "neu.txt", "x.txt"}));
    EXPECT_EQ(m_form->FFileThread->WatchPath(), other.Path().string());
}

TEST_F(EvaluationTest, FailedUploadIsShownAsFailedAndTriedAgain) {
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    ASSERT_NO_FATAL_FAILURE(QueueRoute("Route.txt", TwoWayPoints));
    ASSERT_TRUE(WaitForConnection());
    Standin::SetFaults("write=2*1");
    RunTick();
    EXPECT_EQ(Label("Lbl_LastRoute"), "Übertragung fehlgeschlagen: \\SD CARD\\ITN\\Route.itn");
    EXPECT_FALSE(std::filesystem::exists(DeviceFolder() / "Route.itn"));
    EXPECT_EQ(QueuedCount(), 1);

    RunTick();
    EXPECT_EQ(Label("Lbl_LastRoute"), "\\SD CARD\\ITN\\Route.itn");
    EXPECT_EQ(ReadFile(DeviceFolder() / "Route.itn"), TwoWayPointsItinerary);
    EXPECT_EQ(QueuedCount(), 0);
}

// A name the handheld refuses would fail on every tick: it is shown once in the error window and not queued again.
TEST_F(EvaluationTest, RouteListWhoseNameTheHandheldRefusesIsReportedAndDropped) {
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    ASSERT_NO_FATAL_FAILURE(QueueRoute("a:b.txt", TwoWayPoints));
    ASSERT_TRUE(WaitForConnection());
    RunTick();
    EXPECT_EQ(QueuedCount(), 0);
    EXPECT_TRUE(m_form->Errors().isVisible());
    EXPECT_TRUE(m_form->Errors().Text().startsWith("Die Reiseroute \\SD CARD\\ITN\\a:b.itn kann auf dem Pocket PC "
                                                   "nicht angelegt werden"))
        << m_form->Errors().Text().toStdString();
    EXPECT_TRUE(std::filesystem::is_empty(DeviceFolder()));
}

TEST_F(EvaluationTest, UnreadableRouteListReachesTheErrorWindowAndTheTimerGoesOn) {
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    ASSERT_TRUE(WaitForConnection());
    m_form->Ti_Auswertung->start();
    // A regular file whose reading fails, whoever runs the test.
    const std::string unreadable = "/proc/self/mem";
    for (int i = 0; i < 2; ++i) {
        m_form->FFileThread->RouteQueue()->Add(unreadable);
        ASSERT_TRUE(WaitUntil([&] { return QueuedCount() == 0; }));
    }
    const QString message = "Datei " + QString::fromStdString(unreadable) + " kann nicht geöffnet werden. ";
    EXPECT_TRUE(m_form->Errors().isVisible());
    EXPECT_TRUE(m_form->Errors().Text().startsWith(message)) << m_form->Errors().Text().toStdString();
    EXPECT_TRUE(m_form->Errors().Text().endsWith(" (2×)")) << m_form->Errors().Text().toStdString();
    EXPECT_EQ(m_form->Errors().Text().count('\n'), 0);

    // The timer goes on: the next route list arrives on its own.
    WriteFile(RouteFolder() / "Route.txt", TwoWayPoints);
    EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(DeviceFolder() / "Route.itn"); }));
    EXPECT_TRUE(m_form->Ti_Auswertung->isActive());
}

} // namespace
} // namespace kalmo::test
