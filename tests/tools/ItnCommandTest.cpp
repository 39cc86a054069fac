#include "tools/ItnCommand.h"

#include "platform/FileSystem.h"
#include "tests/support/RouteText.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

#ifndef O_BINARY
#define O_BINARY 0
#endif

namespace kalmo {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class ItnCommandTest : public testing::Test {
protected:
    ItnCommandTest() : m_dir(fs::temp_directory_path() / ("kalmo-itn-" + std::to_string(::getpid()))) {
        fs::create_directories(m_dir / "out");
        Write("Tour.TXT", "Start bei Abzweig (840305,4812345) Ulm.\r\nweiter bei Ort (850000,4900000)\r\n");
        Write("Leer.txt", "Ziel\r\n");
    }
    ~ItnCommandTest() override { fs::remove_all(m_dir); }

    void Write(const std::string& name, const std::string& text) {
        std::ofstream(m_dir / name, std::ios::binary) << text;
    }

    // Runs the command with standard output and error captured in files.
    int Run(std::vector<std::string> args) {
        const int out =
            ::open((m_dir / "stdout").string().c_str(), O_RDWR | O_CREAT | O_TRUNC | O_BINARY, 0600);
        const int err =
            ::open((m_dir / "stderr").string().c_str(), O_RDWR | O_CREAT | O_TRUNC | O_BINARY, 0600);
        const int code = RunItnCommand(args, out, err);
        ::close(out);
        ::close(err);
        m_out = ReadFile(m_dir / "stdout");
        m_err = ReadFile(m_dir / "stderr");
        return code;
    }

    std::string Path(const std::string& name) const { return (m_dir / name).string(); }

    fs::path m_dir;
    std::string m_out;
    std::string m_err;
};

// The names in a folder, sorted.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

constexpr const char* TourItinerary = "867514|4820958|Ulm|0|\r\n883333|4900000|-|2|\r\n";

TEST_F(ItnCommandTest, WritesTheItineraryToStandardOutput) {
    EXPECT_EQ(Run({Path("Tour.TXT")}), 0);
    EXPECT_EQ(m_out, TourItinerary);
    EXPECT_EQ(m_err, "");
}

TEST_F(ItnCommandTest, WritesOneFilePerRouteListAndGoesOnAfterAFailure) {
    EXPECT_EQ(Run({"-o", Path("out"), Path("missing.txt"), Path("Leer.txt"), Path("Tour.TXT")}), 1);
    EXPECT_EQ(ReadFile(m_dir / "out" / "Tour.itn"), TourItinerary);
    EXPECT_NE(m_err.find("Datei " + Path("missing.txt") + " kann nicht geöffnet werden. "), std::string::npos)
        << m_err;
    EXPECT_NE(m_err.find("Keine Wegpunkte in " + Path("Leer.txt")), std::string::npos) << m_err;
    // Nothing but the one itinerary: no file for the empty list, no temporary left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir / "out"), fs::directory_iterator()), 1);
}

TEST_F(ItnCommandTest, NoWayPointsWritesNothingAndSucceeds) {
    EXPECT_EQ(Run({Path("Leer.txt")}), 0);
    EXPECT_EQ(m_out, "");
    EXPECT_NE(m_err.find("Keine Wegpunkte"), std::string::npos);
}

// A byte 0 ends a route list, so an endless input of them ends too.
TEST_F(ItnCommandTest, EndlessZerosEndAtTheFirst) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no endless source of zeros to read from";
#endif
    EXPECT_EQ(Run({"/dev/zero"}), 0);
    EXPECT_NE(m_err.find("Keine Wegpunkte"), std::string::npos);
}

TEST_F(ItnCommandTest, ReplacesAnEarlierItinerary) {
    std::ofstream(m_dir / "out" / "Tour.itn") << std::string(1000, 'x');
    EXPECT_EQ(Run({"--output=" + Path("out"), Path("Tour.TXT")}), 0);
    EXPECT_EQ(ReadFile(m_dir / "out" / "Tour.itn"), TourItinerary);
}

// A route list that opens but cannot be read (a folder, on Linux) leaves the earlier itinerary as it was, and
// no temporary file behind.
TEST_F(ItnCommandTest, FailedReadKeepsTheEarlierItinerary) {
    fs::create_directories(m_dir / "Ordner");
    std::ofstream(m_dir / "out" / "Ordner.itn", std::ios::binary) << TourItinerary;
    EXPECT_EQ(Run({"-o", Path("out"), Path("Ordner")}), 1);
    EXPECT_NE(m_err.find("Datei " + Path("Ordner") + " kann nicht geöffnet werden. "), std::string::npos)
        << m_err;
    EXPECT_EQ(ReadFile(m_dir / "out" / "Ordner.itn"), TourItinerary);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir / "out"), fs::directory_iterator()), 1);
}

TEST_F(ItnCommandTest, UnwritableTargetIsReported) {
    EXPECT_EQ(Run({"-o", Path("no-such-folder"), Path("Tour.TXT")}), 1);
    EXPECT_NE(m_err.find("Datei " + JoinPath(Path("no-such-folder"), "Tour.itn") +
                         " kann nicht geschrieben werden. "),
              std::string::npos)
        << m_err;
}

TEST_F(ItnCommandTest, BadUsage) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"-o"},
        {"--frobnicate", "x"},
        {"a.txt", "b.txt"},
        {"-o", "", "a.txt"},
        {"-o", "dir", "-"},
        {"-f", "kml", "a.txt"},
        {"a.txt", "--format"},
        {"--encoding=latin9", "a.txt"},
        {"-o", "dir", "--max-points", "1", "a.txt"},
        {"-o", "dir", "--max-points=", "a.txt"},
        {"-o", "dir", "--max-points", "-3", "a.txt"},
        {"--max-points", "3", "a.txt"}, // parts are files: only with -o
        {"-i", "kmx", "a.txt"},
        {"a.txt", "--input-format"},
        {"--reduce", "1", "a.txt"},
        {"--reduce=-5", "a.txt"},
        {"--reduce", "a.txt"}};
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        EXPECT_EQ(Run(args), 2);
        EXPECT_NE(m_err.find("Aufruf:"), std::string::npos);
        EXPECT_EQ(m_out, "");
    }
}

TEST_F(ItnCommandTest, HelpAndVersion) {
    EXPECT_EQ(Run({"--help"}), 0);
    for (const char* option : {"-o, --output", "-f, --format", "--encoding", "--max-points"}) {
        EXPECT_NE(m_out.find(option), std::string::npos) << option;
    }
    EXPECT_EQ(Run({"--version"}), 0);
    EXPECT_TRUE(m_out.starts_with("kalmo-itn ")) << m_out;
}

using test::WayPoints;

// The itinerary of way points first .. first + count - 1 alone: the last of them the destination.
std::string PointsItinerary(int first, int count) {
    return test::ItineraryOf(WayPoints(first, count));
}

// With a limit of N way points, a longer list becomes parts of at most N, each beginning with the way point
// the one before ended with and ending with a destination; up to N way points stay one file.
TEST_F(ItnCommandTest, MaxPointsSplitsLongerListsIntoParts) {
    struct Case {
        std::size_t limit;
        int points;
        std::vector<std::pair<int, int>> parts; // first way point and count of each file; one file: no number
    };
    const Case cases[] = {
        {3, 2, {{0, 2}}},                 // N - 1
        {3, 3, {{0, 3}}},                 // N
        {3, 4, {{0, 3}, {2, 2}}},         // N + 1
        {3, 5, {{0, 3}, {2, 3}}},         // the second part full
        {2, 4, {{0, 2}, {1, 2}, {2, 2}}}, // the smallest limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.points << " way points, at most " << c.limit);
        fs::remove_all(m_dir / "out");
        fs::create_directories(m_dir / "out");
        Write("R.txt", "Ziel\r\n" + WayPoints(0, c.points) + "rechts bei (1,2) x.\r\n");
        EXPECT_EQ(Run({"-o", Path("out"), "--max-points", std::to_string(c.limit), Path("R.txt")}), 0)
            << m_err;
        EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(m_dir / "out"), {})),
                  c.parts.size());
        for (std::size_t part = 0; part < c.parts.size(); ++part) {
            const std::string name = c.parts.size() == 1 ? "R.itn" : "R-" + std::to_string(part + 1) + ".itn";
            EXPECT_EQ(ReadFile(m_dir / "out" / name),
                      PointsItinerary(c.parts[part].first, c.parts[part].second))
                << name;
        }
    }
}

// Parts across many pieces of a long list, converted on several threads: each part is the way points it
// should hold, whatever piece they came in.
TEST_F(ItnCommandTest, MaxPointsAcrossPieces) {
    constexpr int Count = 60000;
    constexpr int Limit = 255;
    std::string text;
    for (int i = 0; i < Count; ++i) {
        text += WayPoints(i, 1) + "weiter 2,5 km der Strasse folgen\r\n";
    }
    Write("Lang.txt", text);
    EXPECT_EQ(Run({"-o", Path("out"), "--max-points=" + std::to_string(Limit), Path("Lang.txt")}), 0)
        << m_err;
    const int parts = (Count - 1 + Limit - 2) / (Limit - 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir / "out"), {}), parts);
    for (int part = 0; part < parts; ++part) {
        const int first = part * (Limit - 1);
        const std::string name = "Lang-" + std::to_string(part + 1) + ".itn";
        ASSERT_TRUE(ReadFile(m_dir / "out" / name) == PointsItinerary(first, std::min(Limit, Count - first)))
            << name;
    }
}

// The names of parts clash as whole names do: R.txt in three parts and a later R-2.txt.
TEST_F(ItnCommandTest, PartNamesClashWithLaterRouteLists) {
    Write("R.txt", WayPoints(0, 5));
    Write("r-2.TXT", WayPoints(10, 2));
    EXPECT_EQ(Run({"-o", Path("out"), "--max-points", "2", Path("R.txt"), Path("r-2.TXT")}), 1);
    EXPECT_NE(m_err.find("aus " + Path("r-2.TXT") + " wird nichts geschrieben."), std::string::npos) << m_err;
    EXPECT_EQ(ReadFile(m_dir / "out" / "R-2.itn"), PointsItinerary(1, 2));
}

// A route list whose itinerary could not be put in place has written nothing: a later route list of that name
// is not told that one was written, and gets its own chance.
TEST_F(ItnCommandTest, FailedItineraryClaimsNoName) {
    fs::create_directories(m_dir / "a");
    fs::create_directories(m_dir / "b");
    std::ofstream(m_dir / "a" / "R.txt", std::ios::binary) << WayPoints(0, 2);
    std::ofstream(m_dir / "b" / "R.txt", std::ios::binary) << WayPoints(5, 2);
    // A folder in the itinerary's place: the temporary file is made, but cannot be renamed over it.
    fs::create_directories(m_dir / "out" / "R.itn" / "inside");
    EXPECT_EQ(Run({"-o", Path("out"), Path("a/R.txt"), Path("b/R.txt")}), 1);
    const std::string cannotWrite =
        "Datei " + JoinPath(Path("out"), "R.itn") + " kann nicht geschrieben werden.";
    const std::size_t first = m_err.find(cannotWrite);
    EXPECT_NE(first, std::string::npos) << m_err;
    EXPECT_NE(m_err.find(cannotWrite, first + 1), std::string::npos) << m_err;
    EXPECT_EQ(m_err.find("wurde in diesem Lauf schon"), std::string::npos) << m_err;
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir / "out"), {}), 1) << "no temporary file left";
}

TEST_F(ItnCommandTest, GpxLeavesOutWayPointsOffTheGlobeAndSaysWhere) {
    Write("Pol.txt", "Start bei Abzweig (840305,4812345) Ulm.\r\nZiel bei Pol (840305,9100000) Nord.\r\n");
    EXPECT_EQ(Run({"-f", "gpx", Path("Pol.txt")}), 1);
    EXPECT_EQ(m_err, Path("Pol.txt") +
                         ", Zeile 2: Breite 91.00000, Länge 8.67514 liegt außerhalb von ±90° Breite und "
                         "±180° Länge; der Wegpunkt wird ausgelassen.\n");
    EXPECT_NE(m_out.find("<name>Ulm</name>"), std::string::npos);
    EXPECT_EQ(m_out.find("Nord"), std::string::npos);
    EXPECT_TRUE(m_out.ends_with("</gpx>\n")) << m_out;
}

// A route list of no way point a GPX route can hold writes no route at all, and says so.
TEST_F(ItnCommandTest, GpxOfNoPointWritesNothing) {
    Write("Pol.txt", "Ziel bei Pol (840305,9100000) Nord.\r\n");
    for (const bool toFiles : {false, true}) {
        SCOPED_TRACE(toFiles);
        EXPECT_EQ(Run(toFiles ? std::vector<std::string>{"-o", Path("out"), "-f", "gpx", Path("Pol.txt")}
                              : std::vector<std::string>{"-f", "gpx", Path("Pol.txt")}),
                  1);
        EXPECT_TRUE(m_err.ends_with("Kein Punkt aus " + Path("Pol.txt") +
                                    " lässt sich schreiben, nichts geschrieben.\n"))
            << m_err;
        EXPECT_EQ(m_out, "");
        EXPECT_TRUE(Names(m_dir / "out").empty());
    }
}

// A route file of several routes: with -o each route a file named after the file and the route, the first of
// each marked as the start; a file that turns out invalid writes none of them and keeps what was there.
TEST_F(ItnCommandTest, EachRouteOfAFileBecomesAFileOfItsOwn) {
    Write("Urlaub.gpx", R"(<gpx xmlns="http://www.topografix.com/GPX/1/1">
<rte><name>Tag 1</name><rtept lat="48.1" lon="11.5"/><rtept lat="48.2" lon="11.6"><name>Ulm</name></rtept>
<rtept lat="48.3" lon="11.7"/></rte>
<rte><name>Tag: 2</name><rtept lat="-1.000005" lon="-2.000004"/><rtept lat="1" lon="2"/></rte>
</gpx>)");
    EXPECT_EQ(Run({"-o", Path("out"), Path("Urlaub.gpx")}), 0) << m_err;
    EXPECT_EQ(ReadFile(m_dir / "out" / "Urlaub - Tag 1.itn"),
              "1150000|4810000||4|\r\n1160000|4820000|Ulm|0|\r\n1170000|4830000||2|\r\n");
    EXPECT_EQ(ReadFile(m_dir / "out" / "Urlaub - Tag_ 2.itn"),
              "-200000|-100001||4|\r\n200000|100000||2|\r\n");

    Write("Urlaub.gpx", "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\">\n<rte><name>Tag 1</name>"
                        "<rtept lat=\"1\" lon=\"1\"/></rte>\n<rte><rtept lat=\"1\">\n</gpx>");
    EXPECT_EQ(Run({"-o", Path("out"), Path("Urlaub.gpx")}), 1);
    EXPECT_TRUE(m_err.starts_with(Path("Urlaub.gpx") + ", Zeile 4: ")) << m_err;
    EXPECT_EQ(ReadFile(m_dir / "out" / "Urlaub - Tag 1.itn"),
              "1150000|4810000||4|\r\n1160000|4820000|Ulm|0|\r\n1170000|4830000||2|\r\n");
    EXPECT_EQ(Names(m_dir / "out"), (std::vector<std::string>{"Urlaub - Tag 1.itn", "Urlaub - Tag_ 2.itn"}));
}

// A route whose every point is left out makes no file and takes no name: the one route left is named after
// its file alone, and standard output gets it.
TEST_F(ItnCommandTest, ARouteOfNoPointTakesNoName) {
    Write("Urlaub.gpx",
          "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\">\n<rte><name>Leer</name>"
          "<rtept lat=\"1\"/></rte>\n<rte><name>Tag 2</name><rtept lat=\"1\" lon=\"2\"/></rte></gpx>");
    EXPECT_EQ(Run({"-o", Path("out"), Path("Urlaub.gpx")}), 1);
    EXPECT_EQ(m_err, Path("Urlaub.gpx") + ", Zeile 2: keine Länge; der Punkt wird ausgelassen.\n");
    EXPECT_EQ(ReadFile(m_dir / "out" / "Urlaub.itn"), "200000|100000||2|\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir / "out"), {}), 1);
    EXPECT_EQ(Run({Path("Urlaub.gpx")}), 1);
    EXPECT_EQ(m_out, "200000|100000||2|\r\n");
}

// The files of one route file never take each other's names: not a route named like another's part, nor a
// route numbered by its place like a named one; and a folder in the way puts none of them in place.
TEST_F(ItnCommandTest, TheFilesOfOneRouteFileKeepTheirNamesApart) {
    Write("P.gpx",
          "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\">"
          "<rte><name>A</name><rtept lat=\"1\" lon=\"1\"/><rtept lat=\"2\" lon=\"2\"/>"
          "<rtept lat=\"3\" lon=\"3\"/></rte>"
          "<rte><name>a-1</name><rtept lat=\"5\" lon=\"5\"/><rtept lat=\"6\" lon=\"6\"/></rte>"
          "<rte><rtept lat=\"7\" lon=\"7\"/></rte><rte><name>3</name><rtept lat=\"8\" lon=\"8\"/></rte>"
          "</gpx>");
    EXPECT_EQ(Run({"-o", Path("out"), "--max-points", "2", Path("P.gpx")}), 0) << m_err;
    EXPECT_EQ(Names(m_dir / "out"), (std::vector<std::string>{"P - 3 (2).itn", "P - 3.itn", "P - A-1.itn",
                                                              "P - A-2.itn", "P - a-1 (2).itn"}));
    EXPECT_EQ(ReadFile(m_dir / "out" / "P - a-1 (2).itn"), "500000|500000||4|\r\n600000|600000||2|\r\n");

    fs::remove_all(m_dir / "out");
    fs::create_directories(m_dir / "out" / "P - A-2.itn");
    EXPECT_EQ(Run({"-o", Path("out"), "--max-points", "2", Path("P.gpx")}), 1);
    EXPECT_NE(m_err.find("Datei " + JoinPath(Path("out"), "P - A-2.itn") + " kann nicht geschrieben werden."),
              std::string::npos)
        << m_err;
    EXPECT_EQ(Names(m_dir / "out"), std::vector<std::string>{"P - A-2.itn"});
}

// The parts of a GPX route differ in their names too: a Garmin keeps one route of each name.
TEST_F(ItnCommandTest, PartsOfAGpxRouteAreNumbered) {
    Write("Tour.kml", "<kml><Placemark><name>Ufer</name><LineString><coordinates>1,1 2,2 3,3 4,4 5,5"
                      "</coordinates></LineString></Placemark></kml>");
    EXPECT_EQ(Run({"-o", Path("out"), "-f", "gpx", "--max-points", "3", "--reduce", "0", Path("Tour.kml")}),
              0)
        << m_err;
    EXPECT_NE(ReadFile(m_dir / "out" / "Tour-1.gpx").find("<name>Ufer</name>"), std::string::npos);
    EXPECT_NE(ReadFile(m_dir / "out" / "Tour-2.gpx").find("<name>Ufer (2)</name>"), std::string::npos);
}

} // namespace
} // namespace kalmo
