// The evaluation cycle against the real workers and the stand-in handheld: what a tick shows and what it
// carries to the handheld.

#include "tests/window/LogicFixture.h"

#include <algorithm>

namespace kalmo::test {
namespace {

namespace fs = std::filesystem;
using Caption = FormFace::Caption;

class EvaluationTest : public LogicTest {
protected:
    Names SortedEntries(FileList list) const {
        Names entries = m_face.Entries(list);
        std::sort(entries.begin(), entries.end());
        return entries;
    }
};

TEST_F(EvaluationTest, WithoutHandheldTheListIsEmptyAndTheQueueWaits) {
    WriteFile(DeviceFolder() / "Alt.itn", "x");
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    ASSERT_TRUE(WaitForConnection());
    ASSERT_TRUE(WaitForDeviceFiles({"Alt.itn"}));
    RunTick();
    ASSERT_EQ(m_face.Entries(FileList::Device), Names{"Alt.itn"});

    DetachHandheld();
    ASSERT_TRUE(WaitUntil([this] { return !Monitor().Connected(); }));
    ASSERT_NO_FATAL_FAILURE(QueueRoute("Route.txt", TwoWayPoints));
    Monitor().DeviceFilesChanged = false;
    RunTick();
    EXPECT_EQ(m_face.CaptionOf(Caption::Connection), "not connected");
    EXPECT_EQ(m_face.CaptionOf(Caption::DevicePath), "");
    EXPECT_TRUE(m_face.Entries(FileList::Device).empty());
    EXPECT_TRUE(Monitor().DeviceFilesChanged);
    EXPECT_EQ(QueuedCount(), 1);

    // Attached again: the first tick that sees the folder lists it and takes the waiting route list.
    fs::create_directories(DeviceFolder());
    WriteFile(DeviceFolder() / "Alt.itn", "x");
    ASSERT_TRUE(WaitForConnection());
    ASSERT_TRUE(WaitForDeviceFiles({"Alt.itn"}));
    RunTick();
    EXPECT_EQ(m_face.CaptionOf(Caption::Connection), "connected");
    EXPECT_EQ(m_face.Entries(FileList::Device), Names{"Alt.itn"});
    EXPECT_EQ(ReadFile(DeviceFolder() / "Route.itn"), TwoWayPointsItinerary);
}

TEST_F(EvaluationTest, QueuedRouteListsGoOnePerTickOldestFirst) {
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    ASSERT_NO_FATAL_FAILURE(QueueRoute("Route 1.TXT", TwoWayPoints));
    ASSERT_NO_FATAL_FAILURE(QueueRoute("a.b.txt", TwoWayPoints));
    ASSERT_TRUE(WaitForConnection());

    RunTick();
    EXPECT_EQ(m_face.CaptionOf(Caption::Connection), "connected");
    EXPECT_EQ(m_face.CaptionOf(Caption::DevicePath), "\\SD CARD\\ITN");
    EXPECT_EQ(m_face.CaptionOf(Caption::LastRoute), "\\SD CARD\\ITN\\Route 1.itn");
    EXPECT_EQ(ReadFile(DeviceFolder() / "Route 1.itn"), TwoWayPointsItinerary);
    EXPECT_FALSE(fs::exists(DeviceFolder() / "a.b.itn"));
    EXPECT_EQ(QueuedCount(), 1);

    RunTick();
    EXPECT_EQ(m_face.CaptionOf(Caption::LastRoute), "\\SD CARD\\ITN\\a.b.itn");
    EXPECT_EQ(ReadFile(DeviceFolder() / "a.b.itn"), TwoWayPointsItinerary);
    EXPECT_EQ(QueuedCount(), 0);

    // A tick with nothing new asks the face for nothing: no repaint once a second.
    m_face.calls.clear();
    RunTick();
    EXPECT_TRUE(m_face.calls.empty()) << m_face.calls.front();
}

// A route list without way points is taken and nothing is written. A byte 0 ends the text: the way points
// behind it are not read (nor is the rest of a large file).
TEST_F(EvaluationTest, RouteListsWithoutWayPointsOrEndedByAByteZero) {
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    ASSERT_TRUE(WaitForConnection());
    ASSERT_NO_FATAL_FAILURE(QueueRoute("leer.txt", "rechts abbiegen bei (1,2) x.\r\nkein Wegpunkt\r\n"));
    ASSERT_NO_FATAL_FAILURE(QueueRoute("null.txt", "Start bei Abzweig (840305,4812345) Ulm.\r\n" +
                                                       std::string(1, '\0') +
                                                       "Ziel bei Rathaus (1053420,4822000) Augsburg.\r\n"));
    RunTick();
    EXPECT_FALSE(fs::exists(DeviceFolder() / "leer.itn"));
    EXPECT_EQ(m_face.CaptionOf(Caption::LastRoute), "");
    RunTick();
    EXPECT_EQ(ReadFile(DeviceFolder() / "null.itn"), "867514|4820958|Ulm|2|\r\n");
}

// The handheld's list shows its files whose names hold ".itn" in small letters (never a folder named like
// one), by name. When its files change, the entries of files still there keep their ticks.
TEST_F(EvaluationTest, DeviceListShowsTheItinerariesByNameAndKeepsTheirTicks) {
    for (const char* name : {"Tour.itn", "ROUTE.ITN", "a.itn.bak", "b.txt"}) {
        WriteFile(DeviceFolder() / name, "x");
    }
    fs::create_directory(DeviceFolder() / "Ordner.itn");
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    ASSERT_TRUE(WaitForConnection());
    ASSERT_TRUE(WaitForDeviceFiles({"Tour.itn", "ROUTE.ITN", "a.itn.bak", "b.txt"}));
    RunTick();
    EXPECT_EQ(m_face.Entries(FileList::Device), (Names{"a.itn.bak", "Tour.itn"}));
    EXPECT_FALSE(Monitor().DeviceFilesChanged);

    // Without a change on the handheld the list is left alone, ticks and all; with one, the ticks stay on the
    // entries still there.
    m_face.Tick(FileList::Device, 1);
    RunTick();
    EXPECT_EQ(m_face.Entries(FileList::Device), (Names{"a.itn.bak", "[x] Tour.itn"}));
    ASSERT_NO_FATAL_FAILURE(QueueRoute("Alb.txt", TwoWayPoints));
    RunTick();
    fs::remove(DeviceFolder() / "a.itn.bak");
    ASSERT_TRUE(WaitUntil([&] {
        RunTick();
        return m_face.Entries(FileList::Device) == Names{"Alb.itn", "[x] Tour.itn"};
    })) << testing::PrintToString(m_face.Entries(FileList::Device));
}

// The route folder's list shows each route file there once, by name as the file manager orders names, and
// only files; it follows the folder: an entry whose file went goes at the next tick.
TEST_F(EvaluationTest, RouteFolderListingShowsEachRouteFileOnceByNameAndFollowsTheFolder) {
    TempFolder other("kalmo-other-");
    WriteFile(RouteFolder() / "Route.txt", "x");
    WriteFile(RouteFolder() / "UPPER.TXT", "x");
    // A file nobody may read is listed all the same, as a search by name finds it.
    WriteFile(RouteFolder() / "h.txt", "x");
#ifndef _WIN32
    fs::permissions(RouteFolder() / "h.txt", fs::perms::none);
#endif
    fs::create_directory(RouteFolder() / "x.txt");
    WriteFile(RouteFolder() / ".txt", "x");
    WriteFile(RouteFolder() / ".versteckt.txt", "x");
    WriteFile(RouteFolder() / "a.txt.bak", "x");
    WriteFile(other.Path() / "ROUTE.TXT", "x");
    WriteFile(other.Path() / "neu.txt", "x");
    ASSERT_NO_FATAL_FAILURE(ShowWindow());

    RunTick();
    EXPECT_EQ(m_face.Entries(FileList::Pc), (Names{"h.txt", "Route.txt", "UPPER.TXT"}));
    fs::remove(RouteFolder() / "Route.txt");
    RunTick();
    EXPECT_EQ(m_face.Entries(FileList::Pc), (Names{"h.txt", "UPPER.TXT"}));

    // Another folder adds its names, and the first one's stay while their files are there; one that differs
    // from a listed name only in letter case is listed already.
    WriteFile(other.Path() / "upper.txt", "x");
    Logic().FolderChosen(Text(other.Path()));
    RunTick();
    EXPECT_EQ(m_face.Entries(FileList::Pc), (Names{"h.txt", "neu.txt", "ROUTE.TXT", "UPPER.TXT"}));
    fs::remove_all(RouteFolder());
    RunTick();
    EXPECT_EQ(m_face.Entries(FileList::Pc), (Names{"neu.txt", "ROUTE.TXT", "upper.txt"}));
}

// After the user picks another folder the watcher still watches the first one, as the notice says. A route
// list written there arrives as itself, not as the file of that name in the folder picked.
TEST_F(EvaluationTest, ARouteListFromTheWatchedFolderKeepsItsFolderAfterAnotherIsPicked) {
    TempFolder other("kalmo-other-");
    WriteFile(other.Path() / "Route.txt", "Ziel bei Rathaus (1053420,4822000) Anderswo.\r\n");
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    ASSERT_TRUE(WaitForConnection());
    Logic().FolderChosen(Text(other.Path()));
    EXPECT_TRUE(m_face.noticeVisible);
    ASSERT_NO_FATAL_FAILURE(QueueRoute("Route.txt", TwoWayPoints));
    RunTick();
    EXPECT_EQ(ReadFile(DeviceFolder() / "Route.itn"), TwoWayPointsItinerary);
    EXPECT_EQ(Watcher().RouteQueue()->IndexOf(Text(other.Path() / "Route.txt")), -1);
}

TEST_F(EvaluationTest, FailedUploadIsShownAsFailedAndTriedAgain) {
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    ASSERT_NO_FATAL_FAILURE(QueueRoute("Route.txt", TwoWayPoints));
    ASSERT_TRUE(WaitForConnection());
    m_standin.SetFaults("write=2*1");
    RunTick();
    EXPECT_EQ(m_face.CaptionOf(Caption::LastRoute), "Übertragung fehlgeschlagen: \\SD CARD\\ITN\\Route.itn");
    EXPECT_FALSE(fs::exists(DeviceFolder() / "Route.itn"));
    EXPECT_EQ(QueuedCount(), 1);

    RunTick();
    EXPECT_EQ(m_face.CaptionOf(Caption::LastRoute), "\\SD CARD\\ITN\\Route.itn");
    EXPECT_EQ(ReadFile(DeviceFolder() / "Route.itn"), TwoWayPointsItinerary);
    EXPECT_EQ(QueuedCount(), 0);
    EXPECT_TRUE(m_face.errors.empty());
}

// "Letzte Route" names the last file delivered for as long as Kalmo runs: one that fails does not take its
// place but is named after it while it waits, with why in the label's tooltip, until the handheld goes.
TEST_F(EvaluationTest, LastRouteKeepsTheLastDeliveredWhileAnotherWaits) {
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    ASSERT_TRUE(WaitForConnection());
    ASSERT_NO_FATAL_FAILURE(QueueRoute("A.txt", TwoWayPoints));
    RunTick();
    const std::string delivered = "\\SD CARD\\ITN\\A.itn";
    EXPECT_EQ(m_face.CaptionOf(Caption::LastRoute), delivered);

    ASSERT_TRUE(m_standin.SetFaults("create"));
    ASSERT_NO_FATAL_FAILURE(QueueRoute("B.txt", TwoWayPoints));
    RunTick();
    EXPECT_EQ(m_face.CaptionOf(Caption::LastRoute),
              delivered + "; Übertragung fehlgeschlagen: \\SD CARD\\ITN\\B.itn");
    EXPECT_EQ(
        m_face.captionToolTips[static_cast<std::size_t>(Caption::LastRoute)],
        "Wartet auf den nächsten Versuch:\n\\SD CARD\\ITN\\B.itn (Der Pocket PC legt die Datei nicht an.)");

    ASSERT_TRUE(m_standin.SetFaults(""));
    DetachHandheld();
    ASSERT_TRUE(WaitUntil([this] { return !Monitor().Connected(); }));
    RunTick();
    EXPECT_EQ(m_face.CaptionOf(Caption::LastRoute), delivered);
    EXPECT_EQ(m_face.captionToolTips[static_cast<std::size_t>(Caption::LastRoute)], "");

    fs::create_directories(DeviceFolder());
    ASSERT_TRUE(WaitForConnection());
    RunTick();
    EXPECT_EQ(m_face.CaptionOf(Caption::LastRoute), "\\SD CARD\\ITN\\B.itn");
}

// What the navigators take in one route may be set in Kalmo.ini's section [Wegpunkte]; a value that is no
// whole number from 2 on is told, and the usual limit kept.
TEST_F(EvaluationTest, TheLimitsOfARouteComeFromTheSettingsFile) {
    WriteFile(IniPath(), "[Mainform]\r\nCB_DaveruroroPfad_Text=" + Text(RouteFolder()) +
                             "\r\n[Wegpunkte]\r\nReiseroute=3\r\nGPX-Route=viele\r\n");
    Create();
    Logic().Show();
    ASSERT_TRUE(WaitUntil([this] { return Watcher().Watching(); }));
    EXPECT_EQ(m_face.errors,
              Names{"In " + Text(IniPath()) +
                    " ist GPX-Route=viele in [Wegpunkte] keine ganze Zahl ab 2; Kalmo nimmt 250."});
    ASSERT_TRUE(WaitForConnection());
    std::string points;
    for (int i = 1; i <= 4; ++i) {
        points += "<rtept lat=\"48." + std::to_string(i) + "\" lon=\"8." + std::to_string(i) + "\"/>";
    }
    ASSERT_NO_FATAL_FAILURE(QueueRoute("Vier.gpx", "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\"><rte>" +
                                                       points + "</rte></gpx>"));
    RunTick();
    EXPECT_EQ(ReadFile(DeviceFolder() / "Vier-1.itn"),
              "810000|4810000||4|\r\n820000|4820000||0|\r\n830000|4830000||2|\r\n");
    EXPECT_EQ(ReadFile(DeviceFolder() / "Vier-2.itn"), "830000|4830000||4|\r\n840000|4840000||2|\r\n");
    EXPECT_EQ(m_face.CaptionOf(Caption::LastRoute), "\\SD CARD\\ITN\\Vier-2.itn");
}

class RetryTest : public EvaluationTest {
protected:
    // Three failed writes of Route.txt, each seen by a monitor pass that found the handheld still attached,
    // and the one report of them.
    void FailThreeTimes(const std::string& reason) {
        for (int attempt = 1; attempt <= 3; ++attempt) {
            SCOPED_TRACE(attempt);
            const std::uint64_t passes = Monitor().AttachedPasses();
            ASSERT_TRUE(WaitUntil([&] { return Monitor().AttachedPasses() > passes; }));
            RunTick();
            EXPECT_EQ(m_face.CaptionOf(Caption::LastRoute),
                      "Übertragung fehlgeschlagen: \\SD CARD\\ITN\\Route.itn");
            EXPECT_EQ(QueuedCount(), attempt < 3 ? 1 : 0);
        }
        ASSERT_EQ(m_face.errors.size(), 1u);
        EXPECT_EQ(
            m_face.errors[0],
            "Die Reiseroute \\SD CARD\\ITN\\Route.itn lässt sich nicht auf den Pocket PC übertragen (3 "
            "Versuche): " +
                reason +
                " Kalmo versucht es in wachsenden Abständen weiter, höchstens einmal in der Minute, und "
                "sofort, wenn der Pocket PC wieder verbunden, auf ihm eine Datei gelöscht oder die "
                "Wegliste geändert wird.");
        m_face.errors.clear();
    }
};

// A full card: after the report, a deletion on the handheld through the window, or the handheld attached
// again, tries the waiting itinerary at the next tick.
TEST_F(RetryTest, ADeletionOnTheHandheldOrAReconnectTriesAtOnce) {
    WriteFile(DeviceFolder() / "Alt.itn", "x");
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    ASSERT_TRUE(WaitForConnection());
    ASSERT_TRUE(WaitForDeviceFiles({"Alt.itn"}));
    RunTick();
    ASSERT_EQ(m_face.Entries(FileList::Device), Names{"Alt.itn"});
    ASSERT_TRUE(m_standin.SetFaults("create"));
    ASSERT_NO_FATAL_FAILURE(QueueRoute("Route.txt", TwoWayPoints));
    ASSERT_NO_FATAL_FAILURE(FailThreeTimes("Der Pocket PC legt die Datei nicht an."));
    ASSERT_TRUE(m_standin.SetFaults(""));
    m_face.Tick(FileList::Device, 0);
    Logic().Bt_ClrFilesClick();
    EXPECT_FALSE(fs::exists(DeviceFolder() / "Alt.itn"));
    RunTick();
    EXPECT_EQ(ReadFile(DeviceFolder() / "Route.itn"), TwoWayPointsItinerary);

    ASSERT_TRUE(m_standin.SetFaults("create"));
    ASSERT_NO_FATAL_FAILURE(QueueRoute("Route.txt", TwoWayPoints));
    ASSERT_NO_FATAL_FAILURE(FailThreeTimes("Der Pocket PC legt die Datei nicht an."));
    ASSERT_TRUE(m_standin.SetFaults(""));
    DetachHandheld();
    ASSERT_TRUE(WaitUntil([this] { return !Monitor().Connected(); }));
    RunTick();
    fs::create_directories(DeviceFolder());
    ASSERT_TRUE(WaitForConnection());
    RunTick();
    EXPECT_EQ(ReadFile(DeviceFolder() / "Route.itn"), TwoWayPointsItinerary);
    EXPECT_TRUE(m_face.errors.empty());
}

} // namespace
} // namespace kalmo::test
