#include "conversion/RouteLineParser.h"

#include "conversion/IntegerText.h"

#include <gtest/gtest.h>
#include <random>

namespace kalmo {
namespace {

struct ParseCase {
    const char* line;
    const char* name;
    std::int32_t first;
    std::int32_t second;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.line);
}

class RouteLineParserTest : public testing::TestWithParam<ParseCase> {};

TEST_P(RouteLineParserTest, TakesTheFirstUsableGroup) {
    const ParseCase& c = GetParam();
    SCOPED_TRACE(std::string("line \"") + c.line + "\"");
    const RouteLine parsed = ParseRouteLine(c.line);
    EXPECT_EQ(parsed.Name, c.name);
    EXPECT_EQ(parsed.First, c.first);
    EXPECT_EQ(parsed.Second, c.second);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RouteLineParserTest,
    testing::Values(ParseCase{"bei Abzweig (840305,4812345) Hauptstr.", "Hauptstr", 840305, 4812345},
                    ParseCase{"bei (12,34)", "-", 12, 34}, ParseCase{"a line without any bracket", "", 0, 0},
                    ParseCase{"a (1,2", "", 0, 0}, ParseCase{"a (b) (1,2)", "-", 1, 2},
                    ParseCase{"a (1,2,3) (4,5)", "-", 4, 5}, ParseCase{"a (1 ,2) n", "", 0, 0},
                    ParseCase{"a (1, 2)xyz", "y", 1, 2}, ParseCase{"(1,2)ab", "-", 1, 2},
                    ParseCase{"(1,2)abc", "b", 1, 2}, ParseCase{"a (b (1,2) c", "", 0, 0},
                    ParseCase{"(,1)", "", 0, 0}, ParseCase{"(1,)", "", 0, 0}, ParseCase{"()", "", 0, 0},
                    ParseCase{") (1,2) q", "-", 1, 2}, ParseCase{"(+1,$A) zz", "z", 1, 10},
                    ParseCase{"x (0x10,-7) .Hof.", ".Hof", 16, -7}, ParseCase{"bei (2147483648,1)", "", 0, 0},
                    ParseCase{"bei (-2147483648,1) ab", "a", INT32_MIN, 1},
                    // The name keeps later groups, commas and bars; an unclosed "(" ends the search.
                    ParseCase{"(1,2) a(3,4)|b, c.", "a(3,4)|b, c", 1, 2}, ParseCase{"((((1,2", "", 0, 0},
                    ParseCase{"(x) (1,2 (3,4) zz", "", 0, 0}, ParseCase{"", "", 0, 0}));

TEST(RouteLineParserTest, ManyUnclosedBracketsStayLinear) {
    // A line can hold as many "(" as it has bytes; the scan must not turn quadratic on them.
    const std::string line = "bei " + std::string(4'000'000, '(') + "1,2 xy.";
    const RouteLine parsed = ParseRouteLine(line);
    EXPECT_EQ(parsed.Name, "");
}

// Groups of digit runs of every length, with leading zeros and any byte behind them (the digits are read
// eight at a time): the values are those of the integer grammar, and a group that has no integer on each side
// is passed over.
TEST(RouteLineParserTest, DigitRunsGiveTheGrammarsValues) {
    std::mt19937 random(7);
    const std::string after = ",) x(\xfa\xff\x80/:09";
    const auto digits = [&random] {
        std::string run(random() % 13, '0');
        for (char& c : run) {
            c = static_cast<char>('0' + (random() % 3 == 0 ? 0 : random() % 10));
        }
        return run;
    };
    for (int round = 0; round < 20000; ++round) {
        const std::string x = digits(), y = digits();
        const std::string tail(1, after[random() % after.size()]);
        const std::string line = "bei (" + x + "," + y + ")" + tail + "Ort.";
        std::int32_t first = 0, second = 0;
        const bool usable = ParseIntegerText(x, first) && ParseIntegerText(y, second);
        const RouteLineView parsed = ParseRouteLineView(line);
        ASSERT_EQ(!parsed.Name.empty(), usable) << line;
        if (usable) {
            ASSERT_EQ(parsed.First, first) << line;
            ASSERT_EQ(parsed.Second, second) << line;
        }
    }
}

} // namespace
} // namespace kalmo
