// The window's logic with navigators mounted as a drive: FAT images mounted through FUSE in the test
// program's own mount namespace, beside the stand-in handheld.
#include "delivery/DriveLink.h"
#include "device/TDriveMonitor.h"
#include "tests/support/FatDrive.h"
#include "tests/support/RouteText.h"
#include "tests/window/LogicFixture.h"

#include <fstream>
#include <iterator>
#include <memory>

namespace kalmo::test {
namespace {

namespace fs = std::filesystem;
using Caption = FormFace::Caption;

class NavigatorTest : public LogicTest {
protected:
    void SetUp() override {
        if (const std::string reason = FatDrivesUnavailable(); !reason.empty()) {
            GTEST_SKIP() << reason;
        }
    }

    FatDrive& AddDrive(const std::string& name, unsigned kilobytes = 4096) {
        m_drives.push_back(std::make_unique<FatDrive>(m_mounts.Path() / name, kilobytes));
        return *m_drives.back();
    }
    TDriveMonitor& Drives() { return DeviceOf<DriveLink>(Delivery()).Monitor(); }
    bool WaitForNavigator(const std::string& folder) {
        return WaitUntil([&] { return Drives().Connected() && Drives().DevicePath() == folder; });
    }
    // No handheld, the window shown, and a navigator's drive with these folders plugged in and found with
    // navigator (below its root) as its folder.
    void PlugIn(const std::string& name, const std::vector<std::string>& folders,
                const std::string& navigator, FatDrive*& drive, unsigned kilobytes = 4096) {
        DetachHandheld();
        drive = &AddDrive(name, kilobytes);
        ASSERT_NO_FATAL_FAILURE(drive->Prepare(folders));
        ASSERT_NO_FATAL_FAILURE(drive->Mount());
        ASSERT_NO_FATAL_FAILURE(ShowWindow());
        ASSERT_TRUE(WaitForNavigator(drive->Path(navigator)));
    }
    // Ticks until the condition holds: a navigator's file is written on a thread of the drive's own, and the
    // tick after it has ended shows the result.
    template <typename Condition> bool TickUntil(Condition condition) {
        return WaitUntil([&] {
            RunTick();
            return condition();
        });
    }
    bool WaitForDriveFile(const std::string& path, const std::string& content) {
        return TickUntil([&] { return ReadFile(path) == content; });
    }

    TempFolder m_mounts{"kalmo-navigators-"};
    std::vector<std::unique_ptr<FatDrive>> m_drives;
};

// No handheld: a navigator plugged in while a route list waits gets it at once; the window shows its folder
// as the system names it, lists its itineraries, shows the file written, deletes there, and is ejected right
// after the write without the drive being busy.
TEST_F(NavigatorTest, APluggedInNavigatorGetsTheWaitingRouteList) {
    DetachHandheld();
    FatDrive& drive = AddDrive("tomtom");
    drive.Prepare({"ITN"}, {"ITN/Alt.itn"});
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    ASSERT_NO_FATAL_FAILURE(QueueRoute("Route.txt", TwoWayPoints));
    RunTick();
    EXPECT_EQ(m_face.CaptionOf(Caption::Connection), "not connected");
    EXPECT_EQ(QueuedCount(), 1);

    drive.Mount();
    const std::string folder = drive.Path("ITN");
    ASSERT_TRUE(WaitForNavigator(folder));
    ASSERT_TRUE(
        TickUntil([&] { return m_face.CaptionOf(Caption::LastRoute) == drive.Path("ITN/Route.itn"); }));
    EXPECT_EQ(ReadFile(drive.Path("ITN/Route.itn")), TwoWayPointsItinerary);
    EXPECT_EQ(m_face.CaptionOf(Caption::Connection), "connected");
    EXPECT_EQ(m_face.CaptionOf(Caption::DevicePath), folder);
    ASSERT_TRUE(WaitUntil([&] {
        RunTick();
        return m_face.Entries(FileList::Device).size() == 2;
    }));
    const Names entries = m_face.Entries(FileList::Device);
    const int old = entries[0] == "Alt.itn" ? 0 : 1;
    ASSERT_EQ(entries[static_cast<std::size_t>(old)], "Alt.itn");
    m_face.Tick(FileList::Device, old);
    Logic().Bt_ClrFilesClick();
    EXPECT_EQ(m_face.Entries(FileList::Device), Names{"Route.itn"});
    ASSERT_TRUE(TickUntil([&] { return !fs::exists(drive.Path("ITN/Alt.itn")); }));
    EXPECT_EQ(m_face.Entries(FileList::Device), Names{"Route.itn"});
    EXPECT_TRUE(m_face.errors.empty());

    EXPECT_EQ(drive.Eject(), 0) << "the drive was busy right after the write and the deletion";
    ASSERT_TRUE(WaitUntil([&] {
        RunTick();
        return m_face.CaptionOf(Caption::Connection) == "not connected";
    }));
    EXPECT_TRUE(m_face.Entries(FileList::Device).empty());
}

// A handheld attached with its itinerary folder comes first; when it goes, the navigator takes its place
// within a pass, and a Garmin's folder gets a GPX route named after the route list.
TEST_F(NavigatorTest, TheHandheldComesFirstAndAGarminGetsGpx) {
    FatDrive& drive = AddDrive("garmin");
    drive.Prepare({"Garmin", "Garmin/GPX"});
    drive.Mount();
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    ASSERT_TRUE(WaitForConnection());
    ASSERT_TRUE(WaitForNavigator(drive.Path("Garmin/GPX")));
    ASSERT_NO_FATAL_FAILURE(QueueRoute("Tour.txt", TwoWayPoints));
    RunTick();
    EXPECT_EQ(m_face.CaptionOf(Caption::DevicePath), "\\SD CARD\\ITN");
    EXPECT_EQ(ReadFile(DeviceFolder() / "Tour.itn"), TwoWayPointsItinerary);
    EXPECT_FALSE(fs::exists(drive.Path("Garmin/GPX/Tour.gpx")));

    DetachHandheld();
    ASSERT_TRUE(WaitUntil([this] { return !Monitor().Connected(); }));
    ASSERT_NO_FATAL_FAILURE(QueueRoute("Tour.txt", TwoWayPoints));
    ASSERT_TRUE(TickUntil([&] { return fs::exists(drive.Path("Garmin/GPX/Tour.gpx")); }));
    EXPECT_EQ(m_face.CaptionOf(Caption::DevicePath), drive.Path("Garmin/GPX"));
    const std::string gpx = ReadFile(drive.Path("Garmin/GPX/Tour.gpx"));
    EXPECT_NE(gpx.find("creator=\"Kalmo\""), std::string::npos) << gpx;
    EXPECT_NE(gpx.find("  <name>Tour</name>\n"), std::string::npos) << gpx;
    EXPECT_NE(gpx.find("<rtept lat=\"48.20958\" lon=\"8.67514\"><name>Ulm</name></rtept>"), std::string::npos)
        << gpx;
    EXPECT_NE(gpx.find("<name>Augsburg</name></rtept>\n </rte>\n</gpx>\n"), std::string::npos) << gpx;
}

// A Garmin gets a map's path as a GPX route, its points as precise as the file gives them.
TEST_F(NavigatorTest, AGarminGetsAMapsPathAsAGpxRoute) {
    FatDrive* plugged = nullptr;
    ASSERT_NO_FATAL_FAILURE(PlugIn("garmin", {"Garmin", "Garmin/GPX"}, "Garmin/GPX", plugged));
    FatDrive& drive = *plugged;
    ASSERT_NO_FATAL_FAILURE(QueueRoute("Ausflug.kml",
                                       "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><Placemark>"
                                       "<name>Uferweg</name><LineString><coordinates>8.5417,47.3769,408 "
                                       "8.54501234,47.37 8.55,47.365</coordinates></LineString></Placemark>"
                                       "</Document></kml>"));
    const std::string target = drive.Path("Garmin/GPX/Ausflug.gpx");
    ASSERT_TRUE(TickUntil([&] { return m_face.CaptionOf(Caption::LastRoute) == target; }));
    const std::string gpx = ReadFile(target);
    EXPECT_NE(gpx.find("  <name>Uferweg</name>\n"
                       "  <rtept lat=\"47.37690\" lon=\"8.54170\"></rtept>\n"
                       "  <rtept lat=\"47.37000\" lon=\"8.5450123\"></rtept>\n"
                       "  <rtept lat=\"47.36500\" lon=\"8.55000\"></rtept>\n </rte>\n</gpx>\n"),
              std::string::npos)
        << gpx;
}

// A GPX file of two routes reaches a TomTom's card as two itineraries named after the file and each route,
// the first point the start; a route of Garmin's with the road between its points carries its points alone.
TEST_F(NavigatorTest, ATomTomGetsEachRouteOfAGpxFile) {
    FatDrive* plugged = nullptr;
    ASSERT_NO_FATAL_FAILURE(PlugIn("tomtom", {"ITN"}, "ITN", plugged));
    FatDrive& drive = *plugged;
    ASSERT_NO_FATAL_FAILURE(QueueRoute(
        "Urlaub.gpx",
        "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
        "xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\">\n"
        "<rte><name>Tag 1</name><rtept lat=\"48.1\" lon=\"11.5\"><name>München</name><extensions>"
        "<gpxx:RoutePointExtension><gpxx:rpt lat=\"48.15\" lon=\"11.55\"/></gpxx:RoutePointExtension>"
        "</extensions></rtept><rtept lat=\"48.2\" lon=\"11.6\"><name>Freising</name></rtept></rte>\n"
        "<rte><name>Tag 2</name><rtept lat=\"48.2\" lon=\"11.6\"/><rtept lat=\"48.4\" "
        "lon=\"11.8\"/></rte>\n</gpx>\n"));
    const std::string second = drive.Path("ITN/Urlaub - Tag 2.itn");
    ASSERT_TRUE(TickUntil([&] { return fs::exists(second); }));
    EXPECT_EQ(ReadFile(drive.Path("ITN/Urlaub - Tag 1.itn")),
              "1150000|4810000|M\xFCnchen|4|\r\n1160000|4820000|Freising|2|\r\n");
    EXPECT_EQ(ReadFile(second), "1160000|4820000||4|\r\n1180000|4840000||2|\r\n");
    EXPECT_TRUE(m_face.errors.empty()) << m_face.errors.front();
}

// A Garmin that says where it takes GPX files in (Garmin/NewFiles) gets its routes there, not in Garmin/GPX.
TEST_F(NavigatorTest, AGarminGetsItsRoutesWhereItsDescriptionSays) {
    DetachHandheld();
    FatDrive& drive = AddDrive("garmin");
    const std::string gpsData = "<DataType><Name>GPSData</Name><File><Location><Path>Garmin/%s</Path>"
                                "<FileExtension>GPX</FileExtension></Location>"
                                "<TransferDirection>%s</TransferDirection></File></DataType>";
    const auto file = [&](const std::string& folder, const std::string& direction) {
        std::string text = gpsData;
        text.replace(text.find("%s"), 2, folder);
        text.replace(text.find("%s"), 2, direction);
        return text;
    };
    drive.Prepare({"Garmin/GPX", "Garmin/NewFiles"}, {},
                  {{"Garmin/GarminDevice.xml",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Device "
                    "xmlns=\"http://www.garmin.com/xmlschemas/GarminDevice/v2\"><MassStorageMode>" +
                        file("GPX", "OutputFromUnit") + file("NewFiles", "InputToUnit") +
                        "</MassStorageMode></Device>\r\n"}});
    drive.Mount();
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    ASSERT_TRUE(WaitForNavigator(drive.Path("Garmin/NewFiles")));
    ASSERT_NO_FATAL_FAILURE(QueueRoute("Tour.txt", TwoWayPoints));
    const std::string target = drive.Path("Garmin/NewFiles/Tour.gpx");
    ASSERT_TRUE(TickUntil([&] { return m_face.CaptionOf(Caption::LastRoute) == target; }));
    EXPECT_NE(ReadFile(target).find("<name>Augsburg</name>"), std::string::npos);
    EXPECT_FALSE(fs::exists(drive.Path("Garmin/GPX/Tour.gpx")));
}

// A GPX route holds no point off the globe: the points it lacks are told once it is written, and a route list
// of no other point writes nothing and says so.
TEST_F(NavigatorTest, AGarminsRouteLacksPointsOffTheGlobeAndSaysSo) {
    FatDrive* plugged = nullptr;
    ASSERT_NO_FATAL_FAILURE(PlugIn("garmin", {"Garmin", "Garmin/GPX"}, "Garmin/GPX", plugged));
    FatDrive& drive = *plugged;
    const std::string pole = "Start bei Nordpol (840305,9500000) Pol.\r\n";
    ASSERT_NO_FATAL_FAILURE(QueueRoute("Tour.txt", pole + "Ziel bei Rathaus (840305,4812345) Ulm.\r\n"));
    ASSERT_TRUE(TickUntil([&] { return !m_face.errors.empty(); }));
    const std::string gpx = ReadFile(drive.Path("Garmin/GPX/Tour.gpx"));
    EXPECT_NE(gpx.find("<name>Ulm</name>"), std::string::npos) << gpx;
    EXPECT_EQ(gpx.find("<name>Pol</name>"), std::string::npos) << gpx;
    const std::string lacks =
        "Die Wegliste " + Text(RouteFolder() / "Tour.txt") +
        " hat 1 Wegpunkt außerhalb von ±90° Breite und ±180° Länge, die eine GPX-Route nicht "
        "aufnehmen kann; ";
    ASSERT_EQ(m_face.errors.size(), 1u);
    EXPECT_EQ(m_face.errors[0], lacks + "er fehlt in " + drive.Path("Garmin/GPX/Tour.gpx") + ".");

    ASSERT_NO_FATAL_FAILURE(QueueRoute("Pol.txt", pole));
    RunTick();
    EXPECT_FALSE(fs::exists(drive.Path("Garmin/GPX/Pol.gpx")));
    ASSERT_EQ(m_face.errors.size(), 2u);
    EXPECT_NE(m_face.errors[1].find("es wird keine Route geschrieben."), std::string::npos)
        << m_face.errors[1];
}

// A full card: each write fails without leaving a file behind, the failure is shown, reported once after
// three in a row, and the route arrives at once when room is made through the window. A navigator pulled and
// plugged in again gets what waits at once.
TEST_F(NavigatorTest, AFullCardGetsItsRouteOnceRoomIsMade) {
    DetachHandheld();
    FatDrive& drive = AddDrive("full", 1024);
    drive.Prepare({"ITN"});
    drive.Mount();
    {
        std::ofstream filler(drive.Path("ITN/Gross.itn"), std::ios::binary);
        const std::string block(64 * 1024, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
        }
    }
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    ASSERT_TRUE(WaitForNavigator(drive.Path("ITN")));
    std::string route;
    for (int i = 0; i < 2000; ++i) {
        route += "weiter bei Ort (840305,4812345) Ein ziemlich langer Name eines Ortes " + std::to_string(i) +
                 ".\r\n";
    }
    ASSERT_NO_FATAL_FAILURE(QueueRoute("Lang.txt", route));
    const std::string target = drive.Path("ITN/Lang.itn");
    // Failures count once the monitor has seen the card again in between: ticking on, the third one comes.
    ASSERT_TRUE(TickUntil([&] { return !m_face.errors.empty(); }));
    EXPECT_EQ(m_face.CaptionOf(Caption::LastRoute), "Übertragung fehlgeschlagen: " + target);
    ASSERT_EQ(m_face.errors.size(), 1u);
    EXPECT_EQ(
        m_face.errors[0].rfind("Die Reiseroute " + target +
                                   " lässt sich nicht auf das Navigationsgerät übertragen (3 Versuche): ",
                               0),
        0u)
        << m_face.errors[0];
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(std::distance(fs::directory_iterator(drive.Path("ITN")), fs::directory_iterator()), 1)
        << "a file was left beside Gross.itn";

    ASSERT_TRUE(WaitUntil([&] {
        RunTick();
        return m_face.Entries(FileList::Device) == Names{"Gross.itn"};
    }));
    m_face.Tick(FileList::Device, 0);
    Logic().Bt_ClrFilesClick();
    ASSERT_TRUE(TickUntil([&] { return m_face.CaptionOf(Caption::LastRoute) == target; }));
    EXPECT_EQ(ReadFile(target).size(), ItineraryOf(route).size());

    // Pulled in the middle of nothing, the route list changed meanwhile, plugged in again: delivered at once.
    drive.UnmountLazily();
    ASSERT_TRUE(WaitUntil([&] {
        RunTick();
        return m_face.CaptionOf(Caption::Connection) == "not connected";
    }));
    ASSERT_NO_FATAL_FAILURE(QueueRoute("Lang.txt", TwoWayPoints));
    drive.Mount();
    ASSERT_TRUE(WaitForNavigator(drive.Path("ITN")));
    EXPECT_TRUE(WaitForDriveFile(target, TwoWayPointsItinerary));
}

// A write cut short by a pull leaves Kalmo's temporary file on the card: it goes when the navigator is found
// again. Files of any other name stay, however like it they look.
TEST_F(NavigatorTest, KalmosLeftoverTemporaryFilesGoWhenTheNavigatorIsFoundAgain) {
    DetachHandheld();
    FatDrive& drive = AddDrive("tomtom");
    const std::vector<std::string> others = {"ITN/~kalmo-ab12.tmp", "ITN/~1a2b3c.tmp", "ITN/kalmo-abc123.tmp",
                                             "ITN/~kalmo-abc123.tmp.bak", "~kalmo-ZZ9yy8.tmp"};
    std::vector<std::string> files = others;
    files.push_back("ITN/~kalmo-abc123.tmp");
    files.push_back("ITN/~KALMO-Q1w2E3.TMP");
    drive.Prepare({"ITN"}, files);
    drive.Mount();
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    ASSERT_TRUE(WaitForNavigator(drive.Path("ITN")));
    EXPECT_TRUE(TickUntil([&] {
        return !fs::exists(drive.Path("ITN/~kalmo-abc123.tmp")) &&
               !fs::exists(drive.Path("ITN/~KALMO-Q1w2E3.TMP"));
    }));
    for (const std::string& other : others) {
        EXPECT_TRUE(fs::exists(drive.Path(other))) << other;
    }
}

// A card that keeps failing is unmounted and mounted again quicker than a tick: that is plugging it in again,
// and what waits is tried at once, not after its growing interval.
TEST_F(NavigatorTest, AQuickReplugCountsAsPluggingInAgain) {
    DetachHandheld();
    FatDrive& drive = AddDrive("full", 1024);
    drive.Prepare({"ITN"});
    drive.Mount();
    {
        std::ofstream filler(drive.Path("ITN/Gross.itn"), std::ios::binary);
        const std::string block(64 * 1024, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
        }
    }
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    ASSERT_TRUE(WaitForNavigator(drive.Path("ITN")));
    std::string route;
    for (int i = 0; i < 2000; ++i) {
        route += "weiter bei Ort (840305,4812345) Ein ziemlich langer Name eines Ortes " + std::to_string(i) +
                 ".\r\n";
    }
    ASSERT_NO_FATAL_FAILURE(QueueRoute("Lang.txt", route));
    ASSERT_TRUE(TickUntil([&] { return !m_face.errors.empty(); })) << "the full card was not reported";

    // Room is made behind Kalmo's back, and the card is put back before a tick could see it gone.
    fs::remove(drive.Path("ITN/Gross.itn"));
    const std::uint64_t attachments = Drives().Attachments();
    ASSERT_EQ(drive.Eject(), 0);
    drive.Mount();
    ASSERT_TRUE(WaitUntil([&] { return Drives().Attachments() > attachments && Drives().Connected(); }));
    // One tick, and no other: the retry that waits must have begun with it.
    RunTick();
    const std::string target = drive.Path("ITN/Lang.itn");
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(target); }));
    EXPECT_TRUE(TickUntil([&] { return m_face.CaptionOf(Caption::LastRoute) == target; }));
}

// A navigator whose drive stops answering (its FUSE server stopped, as a network drive may hang), while idle
// and in the middle of writing a route: every tick returns at once, the navigator shows as not connected
// within a few seconds, and closing does not wait for it.
class HungDriveTest : public NavigatorTest, public testing::WithParamInterface<bool> {};

TEST_P(HungDriveTest, HoldsUpNeitherTheWindowNorClosing) {
    const bool whileWriting = GetParam();
    FatDrive* plugged = nullptr;
    ASSERT_NO_FATAL_FAILURE(PlugIn("haengt", {"ITN"}, "ITN", plugged, 64 * 1024));
    FatDrive& drive = *plugged;
    ASSERT_NO_FATAL_FAILURE(QueueRoute("Klein.txt", TwoWayPoints));
    ASSERT_TRUE(WaitForDriveFile(drive.Path("ITN/Klein.itn"), TwoWayPointsItinerary));
    if (whileWriting) {
        // Some 40 MB of itinerary: the drive is still being written when it stops answering.
        std::string route;
        for (int i = 0; i < 500000; ++i) {
            route += "weiter bei Ort (840305,4812345) Ein ziemlich langer Name eines Ortes " +
                     std::to_string(i) + ".\r\n";
        }
        ASSERT_NO_FATAL_FAILURE(QueueRoute("Gross.txt", route));
        RunTick();
    }
    drive.Hang();
    EXPECT_TRUE(TickUntil([&] { return m_face.CaptionOf(Caption::Connection) == "not connected"; }));
    EXPECT_TRUE(m_face.Entries(FileList::Device).empty());

    const auto closing = std::chrono::steady_clock::now();
    m_logic->CloseQuery();
    m_logic->FormDestroy();
    EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(2));
    m_logic.reset();
    EXPECT_TRUE(m_settings->Write()) << m_settings->WriteError();
}

INSTANTIATE_TEST_SUITE_P(Drives, HungDriveTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& param) {
                             return param.param ? "WhileWriting" : "WhileIdle";
                         });

} // namespace
} // namespace kalmo::test
