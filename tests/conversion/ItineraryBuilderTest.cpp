/*
 * Checks that BuildItinerary picks the way points out of route-text lines and writes them as
 * itinerary lines of longitude, latitude, name and kind. It also checks that the full conversion
 * path gives the same text. Each case runs both BuildItinerary and the engine path of
 * ItineraryFormat, RouteWriter and PieceOutput, and compares both with one expected list.
 */
#include "conversion/ItineraryBuilder.h"

#include "conversion/ItineraryFormat.h"
#include "conversion/PieceOutput.h"
#include "conversion/RouteWriter.h"

#include <gtest/gtest.h>

namespace kalmo {
namespace {

using Lines = std::vector<std::string>;

Lines Build(const Lines& source) {
    Lines target;
    BuildItinerary(source, target);
    return target;
}

// The same lines as the engine converts a route list: one text, scanned, written by the writer.
std::string Engine(const Lines& source) {
    // Joins the lines with CRLF and converts them as one piece, then concatenates what the writer
    // put out. The callback ignores every left-out point, and Add and Finish must both succeed.
    std::string text;
    for (const std::string& line : source) {
        text += line + "\r\n";
    }
    ItineraryFormat format;
    PieceOutput output;
    RouteWriter writer(format, output, "", 0, [](std::size_t, const LeftOutPoint&) {});
    ConvertedPiece piece;
    format.Convert(text, piece);
    EXPECT_TRUE(writer.Add(piece) && writer.Finish());
    std::string itinerary;
    for (const std::string& part : output.Pieces()) {
        itinerary += part;
    }
    return itinerary;
}

std::string Joined(const Lines& lines) {
    std::string all;
    for (const std::string& line : lines) {
        all += line;
    }
    return all;
}

TEST(ItineraryBuilderTest, PicksWayPointsAndMarksTheDestination) {
    // The "rechts abbiegen" line and the "Ziel" line give no output. A point with no name after
    // the parenthesis gets "-". The last point is kind 2 and every earlier one kind 0.
    const Lines source = {
        "Start bei Abzweig (840305,4812345) Ulm.", "rechts abbiegen bei Kreuzung (840400,4812400) Nord.",
        "weiter bei Ort (850000,4900000)",         "Ziel",
        "Arbeitsamt (900000,5000000) Amt.",
    };
    const Lines expected = {"867514|4820958|Ulm|0|\r\n", "883333|4900000|-|0|\r\n",
                            "900000|5000000|Amt|2|\r\n"};
    EXPECT_EQ(Build(source), expected);
    EXPECT_EQ(Engine(source), Joined(expected));
}

struct WayPointCase {
    const char* line;
    const char* itinerary; // the one line it yields, or "" for none
};

void PrintTo(const WayPointCase& c, std::ostream* os) {
    *os << testing::PrintToString(std::string(c.line));
}

class WayPointTest : public testing::TestWithParam<WayPointCase> {};

TEST_P(WayPointTest, SingleLine) {
    const WayPointCase& c = GetParam();
    SCOPED_TRACE(c.line);
    // An empty itinerary text in a row means the line yields nothing.
    const Lines expected = *c.itinerary ? Lines{c.itinerary} : Lines{};
    EXPECT_EQ(Build({c.line}), expected);
    EXPECT_EQ(Engine({c.line}), Joined(expected));
}

// A capital "Bei" and the name "links" give no point. The last character of the name is dropped
// even when it is not a period, so "ab" gives "a". (1,2) gives 00003 and 00006 because 1/36000 and
// 2/36000 of a degree round to 3 and 6 hundred-thousandths.
INSTANTIATE_TEST_SUITE_P(
    Table, WayPointTest,
    testing::Values(
        WayPointCase{"Bei Ort (840305,4812345) Ulm.", ""},
        WayPointCase{"bei Ort (840305,4812345) links.", ""},
        WayPointCase{"bei Ort (840305,4812345) Linkstrasse.", "867514|4820958|Linkstrasse|2|\r\n"},
        WayPointCase{"geradeaus bei (1,2) xy.", ""}, WayPointCase{"bei Ort ohne Koordinaten", ""},
        WayPointCase{"bei (1,2) ab", "00003|00006|a|2|\r\n"},
        // A bar in a name would shift the fields: it is left out, and a name of bars alone is "-".
        WayPointCase{"bei (840305,4812345) Am|Markt.", "867514|4820958|AmMarkt|2|\r\n"},
        WayPointCase{"bei (840305,4812345) |||.", "867514|4820958|-|2|\r\n"},
        WayPointCase{"bei (840305,4812345) x|.", "867514|4820958|x|2|\r\n"},
        // Bytes above 127 in the name pass unchanged.
        WayPointCase{"bei (1060000,-345) M\xfc\x6ehl\xc3\xa4.",
                     "1100000|-00958|M\xfc\x6ehl\xc3\xa4|2|\r\n"}));

TEST(ItineraryBuilderTest, NoWayPointsLeavesTargetAlone) {
    // Neither an empty source nor one without way points touches the target, which keeps its one
    // line.
    Lines target = {"kept"};
    BuildItinerary({}, target);
    BuildItinerary({"Ziel", "rechts bei (1,2) xy"}, target);
    EXPECT_EQ(target, Lines{"kept"});
    EXPECT_EQ(Engine({"Ziel"}), "");
}

TEST(ItineraryBuilderTest, AppendsBehindExistingLines) {
    Lines target = {"kept"};
    // New lines go after the existing ones, and only the last new point is marked 2.
    BuildItinerary({"bei (1,2) ab.", "bei (3,4) cd."}, target);
    EXPECT_EQ(target, (Lines{"kept", "00003|00006|ab|0|\r\n", "00008|00011|cd|2|\r\n"}));
}

} // namespace
} // namespace kalmo
