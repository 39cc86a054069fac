/*
 * Runs the GPX, KML and ITN route parsers over fixture files and compares what they hand a
 * RecordingSink, as text, with the expected recording. ParserFor picks a parser by the file's
 * ending. ParseFixture opens the fixture, parses it into the given sink, closes the file and
 * returns the outcome with the sink's text. The tests check three things: what each fixture
 * yields, that files of the wrong kind are refused with a line and message, and that a failing
 * sink stops the parser at once.
 */
#include "conversion/GpxParser.h"
#include "conversion/ItineraryParser.h"
#include "conversion/KmlParser.h"
#include "platform/FileIo.h"
#include "tests/conversion/RecordingSink.h"
#include "tests/support/FedText.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace kalmo {
namespace {

// Any name that ends in neither ".gpx", ".kml" nor ".kmz" goes to the itinerary parser, so this
// never returns null.
std::unique_ptr<RouteParser> ParserFor(const std::string& file) {
    if (file.ends_with(".gpx")) {
        return std::make_unique<GpxParser>();
    }
    if (file.ends_with(".kml") || file.ends_with(".kmz")) {
        return std::make_unique<KmlParser>();
    }
    return std::make_unique<ItineraryParser>();
}

// read is Parse's return value; recorded is everything the sink had written down by the end of the
// parse.
struct Parsed {
    bool read = false;
    ParseProblem problem;
    std::string recorded;
};

// The sink comes from the caller so a test can set its failAfter and read Calls afterwards.
// recorded copies the sink's whole text, so a sink used twice would carry the first parse's lines
// too.
Parsed ParseFixture(const std::string& file, RouteParser& parser, test::RecordingSink& sink) {
    const int fd = OpenForReading(std::string(KALMO_ROUTE_FIXTURES) + "/" + file);
    EXPECT_GE(fd, 0) << file;
    Parsed parsed;
    parsed.read = parser.Parse(fd, sink, parsed.problem);
    // The descriptor is closed whether or not the parse succeeded.
    CloseFile(fd);
    parsed.recorded = sink.Text();
    return parsed;
}

// The parser made by ParserFor is a temporary; it lives until the end of the return statement,
// which covers the whole parse.
Parsed ParseFixture(const std::string& file) {
    test::RecordingSink sink;
    return ParseFixture(file, *ParserFor(file), sink);
}

// What each fixture carries (tests/conversion/route_readers.py holds the same files against xml.etree and
// GPSBabel): which of routes, tracks and waypoints count, the names chosen, Garmin's stops, the points left
// out with their lines, and the encodings.
TEST(RouteFileParsersTest, FixturesCarryWhatTheyShould) {
    const std::pair<const char*, const char*> cases[] = {
        {"routes-1.1.gpx", "route\tÜber den Pass\n"
                           "point\t6\t46.6331000\t8.5939000\tpass\tAndermatt\n"
                           "point\t7\t46.5728000\t8.4153450\tpass\tFurka (Kommentar)\n"
                           "leftout\t8\tkeine Länge\n"
                           "leftout\t9\tBreite „91“ liegt jenseits von ±90°\n"
                           "point\t10\t-0.0000001\t-180.0000000\tpass\tNur Beschreibung & <mehr>\n"
                           "end\n"
                           "route\tZweite Route\n"
                           "point\t14\t48.1000000\t11.5000000\tpass\t\n"
                           "end\n"},
        {"route-1.0.gpx", "route\tAlte Route\n"
                          "point\t4\t52.5200000\t13.4050000\tpass\tBerlin\n"
                          "point\t5\t53.5511000\t9.9937000\tpass\tHamburg\n"
                          "end\n"},
        {"bom-version-8.2.gpx", "route\tMit BOM\n"
                                "point\t4\t48.7758000\t9.1829000\tpass\tStuttgart\n"
                                "point\t5\t48.4011000\t9.9876000\tpass\tUlm\n"
                                "end\n"},
        {"no-namespace.gpx", "route\tOhne Namensraum\npoint\t3\t45.4642000\t9.1900000\tpass\tMailand\nend\n"},
        {"garmin.gpx", "route\tAlpentour\n"
                       "point\t6\t47.2692000\t11.4041000\tstop\tInnsbruck\n"
                       "point\t16\t47.0050000\t11.5070000\tpass\tBrenner (Formpunkt)\n"
                       "point\t20\t46.4983000\t11.3548000\tstop\tBozen\n"
                       "point\t24\t46.4000000\t11.3000000\tpass\tOhne Erweiterung\n"
                       "end\n"},
        {"windows-1252.gpx", "route\tKaffeefahrt – 5 €\n"
                             "point\t4\t47.3769000\t8.5417000\tpass\tCafé Zürich\n"
                             "point\t5\t47.5596000\t7.5886000\tpass\t„Basel“ Straße\n"
                             "end\n"},
        {"tracks.gpx", "leftout\t12\tkeine Breite\n"
                       "path\tMorgenrunde\t4\n"
                       "\t47.1000000\t8.1000000\n\t47.2000000\t8.2000000\tBrücke\n"
                       "\t47.3000000\t8.3000000\n\t47.5000000\t8.5000000\n"
                       "path\t\t2\n\t-33.9000000\t151.2000000\n\t-33.8000000\t151.3000000\n"},
        {"track-before-route.gpx", "route\tGeplant\n"
                                   "point\t4\t50.0000000\t8.0000000\tpass\t\n"
                                   "point\t4\t50.1000000\t8.1000000\tpass\t\n"
                                   "end\n"},
        {"waypoints.gpx", "route\t\n"
                          "point\t3\t48.2085000\t16.3730000\tpass\tStephansdom\n"
                          "leftout\t4\tBreite „abc“ ist keine Dezimalzahl\n"
                          "point\t5\t48.2166000\t16.3959000\tpass\tPrater\n"
                          "end\n"},
        {"paths.kml", "leftout\t13\tLänge „bad“ ist keine Dezimalzahl\n"
                      "path\tUferweg\t4\n"
                      "\t47.3769000\t8.5417000\n\t47.3700000\t8.5450000\n"
                      "\t47.3650000\t8.5500000\n\t47.3600000\t8.5600000\n"
                      "path\tAufzeichnung\t3\n"
                      "\t47.4000000\t8.6000000\n\t47.4100000\t8.6100000\n\t47.4200000\t8.6200000\n"
                      "path\tZwei Stücke\t2\n\t48.0000000\t9.0000000\n\t48.1000000\t9.1000000\n"
                      "path\tZwei Stücke\t2\n\t48.2000000\t9.2000000\n\t48.3000000\t9.3000000\n"},
        {"points.kml", "route\tStadtrundgang\n"
                       "point\t6\t48.1374000\t11.5755000\tpass\tRathaus\n"
                       "point\t8\t48.1386000\t11.5736000\tpass\tDom\n"
                       "leftout\t9\tBreite „95“ liegt jenseits von ±90°\n"
                       "point\t12\t48.1400000\t11.5800000\tpass\tHofgarten\n"
                       "point\t13\t48.1500000\t11.5900000\tpass\tZwei Punkte\n"
                       "point\t13\t48.1600000\t11.6000000\tpass\tZwei Punkte\n"
                       "end\n"},
        {"utf-8.itn", "route\t\n"
                      "point\t1\t47.9173000\t8.1679000\tstop\tStart Stuttgart\n"
                      "point\t2\t48.1234500\t8.3501200\tpass\tUlm Münster – ganz oben\n"
                      "point\t3\t48.3000000\t9.0000000\tpass\tDurchfahrt\n"
                      "point\t4\t48.1374000\t11.5755000\tstop\tMünchen\n"
                      "end\n"},
        {"windows-1252.itn", "route\t\n"
                             "point\t1\t47.9173000\t8.1679000\tstop\tStraße\n"
                             "point\t2\t48.1234500\t8.3501200\tpass\tCafé € 5\n"
                             "leftout\t4\tDie Zeile hat nicht die Form „Länge|Breite|Name|Art|“\n"
                             "leftout\t5\tBreite „9100000“ liegt jenseits von ±90°\n"
                             "point\t6\t48.1374000\t11.5755000\tstop\tEnde – Ziel\n"
                             "end\n"},
    };
    // Every fixture here must parse without a problem; on failure the parser's message is printed
    // beside the file name.
    for (const auto& [file, recorded] : cases) {
        const Parsed parsed = ParseFixture(file);
        EXPECT_TRUE(parsed.read) << file << ": " << parsed.problem.what;
        EXPECT_EQ(parsed.recorded, recorded) << file;
    }
}

// A file of another kind is refused with the line where that shows.
TEST(RouteFileParsersTest, FilesOfAnotherKindAreRefused) {
    // The parser is held by unique_ptr, so each case gets its own parser instance of the wrong
    // kind for its file.
    struct Case {
        const char* file;
        std::unique_ptr<RouteParser> parser;
        std::size_t line;
        const char* what;
    };
    const Case cases[] = {
        {"points.kml", std::make_unique<GpxParser>(), 2,
         "Keine GPX-Datei: sie beginnt mit dem Element „kml“"},
        {"garmin.gpx", std::make_unique<KmlParser>(), 2,
         "Keine KML-Datei: sie beginnt mit dem Element „gpx“"},
        {"points.kmz", std::make_unique<KmlParser>(), 0,
         "KMZ (gepackt) wird nicht unterstützt; bitte entpacken und die .kml-Datei nehmen"},
        {"route-1.0.gpx", std::make_unique<ItineraryParser>(), 1,
         "Keine ITN-Datei: Die Zeile hat nicht die Form „Länge|Breite|Name|Art|“"},
    };
    for (const Case& c : cases) {
        test::RecordingSink sink;
        const Parsed parsed = ParseFixture(c.file, *c.parser, sink);
        EXPECT_FALSE(parsed.read) << c.file;
        EXPECT_EQ(parsed.problem.line, c.line) << c.file;
        EXPECT_EQ(parsed.problem.what, c.what);
        // A refusal must come before any sink call, so nothing at all is recorded.
        EXPECT_EQ(parsed.recorded, "") << c.file;
    }
    // GPX is told by its namespace: another one (a GPX 1.2 that does not exist) is no GPX this reader knows.
    test::Fed fed =
        test::Open("<gpx xmlns=\"http://www.topografix.com/GPX/1/2\" version=\"1.1\"/>", test::Source::File);
    // The namespace alone decides here: the root element is still named "gpx", yet the message is
    // the same one used for any foreign root element.
    test::RecordingSink sink;
    ParseProblem problem;
    EXPECT_FALSE(GpxParser().Parse(fed.fd, sink, problem));
    ::close(fed.fd);
    EXPECT_EQ(problem.what, "Keine GPX-Datei: sie beginnt mit dem Element „gpx“");
}

// Once writing fails the parser stops at once: it calls the sink no more, and leaves the telling to it.
TEST(RouteFileParsersTest, AFailedSinkStopsTheParser) {
    // These fixtures are taken because each makes several sink calls, including leftout and path
    // calls as well as route calls.
    for (const char* file :
         {"routes-1.1.gpx", "tracks.gpx", "waypoints.gpx", "paths.kml", "points.kml", "windows-1252.itn"}) {
        // A full run with a sink that never fails counts the calls, so the loop below can try a
        // failure after each one of them, from the first to the last.
        test::RecordingSink whole;
        ParseFixture(file, *ParserFor(file), whole);
        for (std::size_t failAfter = 1; failAfter <= whole.Calls(); ++failAfter) {
            SCOPED_TRACE(std::string(file) + " failing after " + std::to_string(failAfter));
            // Failed turns true right after the failAfter-th call is recorded. For example, with
            // failAfter 2 the second call still counts normally, and a third call would raise
            // CallsAfterFailure.
            test::RecordingSink sink(failAfter);
            const Parsed parsed = ParseFixture(file, *ParserFor(file), sink);
            // A parse cut short by the sink counts as not read, but problem.what stays empty:
            // reporting the write failure is left to the sink.
            EXPECT_FALSE(parsed.read);
            EXPECT_EQ(parsed.problem.what, "");
            // Exactly failAfter calls means the parser checked Failed after each call and made no
            // call once it was true.
            EXPECT_EQ(sink.Calls(), failAfter);
            EXPECT_EQ(sink.CallsAfterFailure(), 0u);
        }
    }
}

} // namespace
} // namespace kalmo
