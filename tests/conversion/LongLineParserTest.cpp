#include "conversion/LongLineParser.h"

#include "conversion/ItineraryBuilder.h"
#include "tests/support/RouteText.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace kalmo {
namespace {

// A line fed in fragments is decided as the whole line is: the same way points, with the same coordinates and
// names, wherever the cuts fall (inside a word, a group, a number, the name).
TEST(LongLineParserTest, DecidesAsTheWholeLineWhereverItIsCut) {
    const std::vector<std::string>& pieces = test::WayPointPieces();
    std::mt19937 random(4711);
    LongLineParser parser;
    for (int round = 0; round < 20000; ++round) {
        std::string line;
        const int count = static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i) {
            line += pieces[random() % pieces.size()];
        }
        for (std::size_t at = 0; at < line.size();) {
            const std::size_t length = 1 + random() % 12;
            parser.Feed(std::string_view(line).substr(at, length));
            at += length;
        }
        RouteLineView expected;
        const bool isWayPoint = ParseWayPoint(line, expected);
        RouteLineView found;
        ASSERT_EQ(parser.Finish(found), isWayPoint) << testing::PrintToString(line);
        if (isWayPoint) {
            ASSERT_EQ(found.Name, expected.Name) << testing::PrintToString(line);
            ASSERT_EQ(found.First, expected.First) << testing::PrintToString(line);
            ASSERT_EQ(found.Second, expected.Second) << testing::PrintToString(line);
        }
        parser.Reset();
    }
}

// What stays held is what a way point of the line could still need: nothing for a line without a group or one
// that a word has ruled out, the name field once a group is taken.
TEST(LongLineParserTest, HoldsOnlyWhatAWayPointCouldStillNeed) {
    const std::string megabyte(1u << 20, 'x');
    struct Case {
        const char* name;
        std::string start;
        std::size_t mostHeld;
        bool wayPoint;
    };
    const Case cases[] = {
        {"no group", "bei Ort ", 64, false},
        {"unclosed group", "bei Ort (", 64, false},
        {"group of no numbers", "bei Ort (1,2 ", 64, false},
        {"ruled out by a word", "links bei (1,2) ", 64, false},
        {"a name after a group", "bei (1,2) ", 128u << 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LongLineParser parser;
        parser.Feed(c.start);
        for (int i = 0; i < 64; ++i) {
            parser.Feed(megabyte);
        }
        EXPECT_LE(parser.HeldBytes(), c.mostHeld);
        parser.Feed(".");
        RouteLineView wayPoint;
        EXPECT_EQ(parser.Finish(wayPoint), c.wayPoint);
    }
}

} // namespace
} // namespace kalmo
