// Route files of other kinds than route lists in the route folder, carried to the stand-in handheld: each
// route its itinerary, what the device takes, what is wrong told and nothing of it written.

#include "tests/delivery/DeliveryFixture.h"

#include <iterator>

namespace kalmo::test {
namespace {

namespace fs = std::filesystem;

std::string Gpx(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" creator=\"Test\"\n"
           "     xmlns:trp=\"http://www.garmin.com/xmlschemas/TripExtensions/v1\">\n" +
           body + "</gpx>\n";
}

// A route point at latitude 48.1 + i / 100, longitude 8.5 + i / 100.
std::string RoutePoint(int i, const std::string& inside = "") {
    return "<rtept lat=\"" + std::to_string(48.1 + i / 100.0).substr(0, 7) + "\" lon=\"" +
           std::to_string(8.5 + i / 100.0).substr(0, 6) + "\">" + inside + "</rtept>\n";
}

// Its itinerary line, with its name and type.
std::string Line(int i, const std::string& name, char type) {
    return std::to_string(850000 + 1000 * i) + "|" + std::to_string(4810000 + 1000 * i) + "|" + name + "|" +
           type + "|\r\n";
}

class RouteFilesTest : public DeliveryTest {
protected:
    std::size_t FilesOnTheCard() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(DeviceFolder()), fs::directory_iterator()));
    }
};

// Each route of a GPX file becomes an itinerary of its own, named after the file and the route: its first
// point the start, a via point a stop, a shaping point and a plain route point passed through, its last the
// end; names in Windows-1252, the nearest letters for what it lacks.
TEST_F(RouteFilesTest, EachRouteOfAGpxFileBecomesAnItineraryOfItsOwn) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(WaitForConnection());
    const std::string via = "<extensions><trp:ViaPoint/></extensions>";
    const std::string shaping = "<extensions><trp:ShapingPoint/></extensions>";
    ASSERT_NO_FATAL_FAILURE(QueueRoute(
        "Urlaub.gpx", Gpx("<rte><name>Tag 1</name>\n" +
                          RoutePoint(0, "<name>\xC5\x81\xC3\xB3"
                                        "d\xC5\xBA</name>") +
                          RoutePoint(1, "<name>Rast</name>" + via) + RoutePoint(2, shaping) +
                          RoutePoint(3, "<name>Halt | dort</name>") + RoutePoint(4, "<name>Ziel</name>") +
                          "</rte>\n<rte><name>Tag 2</name>\n" + RoutePoint(5) + RoutePoint(6) + "</rte>\n")));
    RunTick();
    EXPECT_EQ(Shown(), (Texts{"delivered \\SD CARD\\ITN\\Urlaub - Tag 1.itn",
                              "delivered \\SD CARD\\ITN\\Urlaub - Tag 2.itn"}));
    EXPECT_EQ(ReadFile(DeviceFolder() / "Urlaub - Tag 1.itn"), Line(0,
                                                                    "L\xF3"
                                                                    "dz",
                                                                    '4') +
                                                                   Line(1, "Rast", '2') + Line(2, "", '0') +
                                                                   Line(3, "Halt  dort", '0') +
                                                                   Line(4, "Ziel", '2'));
    EXPECT_EQ(ReadFile(DeviceFolder() / "Urlaub - Tag 2.itn"), Line(5, "", '4') + Line(6, "", '2'));
    EXPECT_TRUE(Messages().empty()) << Messages()[0];
}

// A route longer than the device takes is split into parts, each beginning with the point the one before
// ended with; a track is reduced to what the device takes, keeping its ends and its named points.
TEST_F(RouteFilesTest, ARouteIsSplitAndATrackReducedToWhatTheDeviceTakes) {
    RouteLimits limits;
    limits.itinerary = 5;
    ASSERT_NO_FATAL_FAILURE(Start(limits));
    ASSERT_TRUE(WaitForConnection());
    std::string route;
    for (int i = 0; i < 8; ++i) {
        route += RoutePoint(i);
    }
    ASSERT_NO_FATAL_FAILURE(QueueRoute("Lang.gpx", Gpx("<rte>\n" + route + "</rte>\n")));
    RunTick();
    EXPECT_EQ(ReadFile(DeviceFolder() / "Lang-1.itn"),
              Line(0, "", '4') + Line(1, "", '0') + Line(2, "", '0') + Line(3, "", '0') + Line(4, "", '2'));
    EXPECT_EQ(ReadFile(DeviceFolder() / "Lang-2.itn"),
              Line(4, "", '4') + Line(5, "", '0') + Line(6, "", '0') + Line(7, "", '2'));

    // A zigzag of 40 points with one named point in its middle: 5 points remain, the ends and the named one
    // among them.
    std::string track = "<trk><name>Runde</name><trkseg>\n";
    for (int i = 0; i < 40; ++i) {
        track += "<trkpt lat=\"" + std::to_string(48.0 + (i % 2) * 0.001 + i * 0.01).substr(0, 8) +
                 "\" lon=\"" + std::to_string(8.0 + i * 0.01).substr(0, 5) + "\">" +
                 (i == 17 ? "<name>Brunnen</name>" : "") + "</trkpt>\n";
    }
    ASSERT_NO_FATAL_FAILURE(QueueRoute("Runde.gpx", Gpx(track + "</trkseg></trk>\n")));
    RunTick();
    const std::string reduced = ReadFile(DeviceFolder() / "Runde.itn");
    EXPECT_EQ(std::count(reduced.begin(), reduced.end(), '\n'), 5) << reduced;
    EXPECT_EQ(reduced.rfind("800000|4800000||4|\r\n", 0), 0u) << reduced;
    EXPECT_NE(reduced.find("|Brunnen|0|\r\n"), std::string::npos) << reduced;
    EXPECT_TRUE(reduced.ends_with("839000|4839100||2|\r\n")) << reduced;
}

// A file that is no valid route file is told with its line, and nothing of it is written, not even the routes
// before the fault; a packed KML is told as such; an itinerary is written again in Kalmo's own form. Kalmo
// goes on with the next file.
TEST_F(RouteFilesTest, WhatIsWrongIsToldAndTheNextFileIsCarried) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(WaitForConnection());
    const std::string broken = Gpx("<rte><name>Gut</name>\n" + RoutePoint(0) + RoutePoint(1) +
                                   "</rte>\n<rte>\n" + RoutePoint(2) + "<rtept lat=\"1\" lon=\"2\">\n");
    ASSERT_NO_FATAL_FAILURE(QueueRoute("Kaputt.gpx", broken));
    ASSERT_NO_FATAL_FAILURE(QueueRoute("Karte.kmz", std::string("PK\x03\x04", 4) + "packed"));
    ASSERT_NO_FATAL_FAILURE(QueueRoute(
        "Alt.itn", "850000|4810000|M\xFCnchen|2|\r\n851000|4811000|Mitte|0|\r\n852000|4812000|Ende|2|\r\n"));
    RunTick();
    RunTick();
    RunTick();
    ASSERT_EQ(Messages().size(), 2u) << testing::PrintToString(Messages());
    EXPECT_EQ(
        Messages()[0].rfind("Die Routendatei " + (RouteFolder() / "Kaputt.gpx").string() + ", Zeile ", 0), 0u)
        << Messages()[0];
    EXPECT_TRUE(Messages()[0].ends_with(". Es wird nichts übertragen.")) << Messages()[0];
    EXPECT_NE(Messages()[1].find("Karte.kmz"), std::string::npos) << Messages()[1];
    EXPECT_TRUE(
        Messages()[1].ends_with("bitte entpacken und die .kml-Datei nehmen. Es wird nichts übertragen."))
        << Messages()[1];
    EXPECT_EQ(Shown(), Texts{"delivered \\SD CARD\\ITN\\Alt.itn"});
    EXPECT_EQ(ReadFile(DeviceFolder() / "Alt.itn"),
              "850000|4810000|M\xFCnchen|4|\r\n851000|4811000|Mitte|0|\r\n852000|4812000|Ende|2|\r\n");
    EXPECT_EQ(FilesOnTheCard(), 1u);
}

} // namespace
} // namespace kalmo::test
