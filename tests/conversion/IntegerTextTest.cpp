/*
 * Checks that IsInteger and ParseIntegerText accept exactly the same texts, and that
 * ParseIntegerText yields the right int32 for each of them. A single parameterised table lists
 * accepted texts with their values and rejected ones with nullopt.
 */
#include "conversion/IntegerText.h"

#include <gtest/gtest.h>
#include <optional>

namespace kalmo {
namespace {

struct IntegerCase {
    const char* text;
    std::optional<std::int32_t> value; // nullopt: not an integer text
};

void PrintTo(const IntegerCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.text);
}

class IntegerTextTest : public testing::TestWithParam<IntegerCase> {};

// Leading spaces (not tabs), one sign and leading zeros are allowed, but trailing blanks are not.
// Hex is marked by $, x, X, 0x or 0X and may use all 32 bits, read as two's complement: $FFFFFFFF
// is -1, its negation is 1, and $80000000 is INT32_MIN, while $100000000 is refused. Decimal text
// must fit int32 itself, so 2147483648 is refused.
TEST_P(IntegerTextTest, AcceptsExactlyTheGrammar) {
    const IntegerCase& c = GetParam();
    SCOPED_TRACE(std::string("text \"") + c.text + "\"");
    // 4711 is a marker: a rejected text must leave it untouched, and an accepted one must replace
    // it.
    std::int32_t value = 4711;
    EXPECT_EQ(IsInteger(c.text), c.value.has_value());
    EXPECT_EQ(ParseIntegerText(c.text, value), c.value.has_value());
    EXPECT_EQ(value, c.value.value_or(4711)) << "a rejected text must leave the value alone";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, IntegerTextTest,
                         testing::Values(IntegerCase{"0", 0}, IntegerCase{"-0", 0}, IntegerCase{"+5", 5},
                                         IntegerCase{" 12", 12}, IntegerCase{"   7", 7}, IntegerCase{"00012", 12},
                                         IntegerCase{"2147483647", 2147483647},
                                         IntegerCase{"-2147483648", INT32_MIN},
                                         IntegerCase{"000000000002147483647", 2147483647},
                                         IntegerCase{"$1F", 31}, IntegerCase{"x1f", 31}, IntegerCase{"X1F", 31},
                                         IntegerCase{"0x10", 16}, IntegerCase{"0X10", 16},
                                         IntegerCase{"-$10", -16}, IntegerCase{"+x10", 16},
                                         IntegerCase{"$FFFFFFFF", -1}, IntegerCase{"-$FFFFFFFF", 1},
                                         IntegerCase{"$0000000000FF", 255}, IntegerCase{"$80000000", INT32_MIN},
                                         IntegerCase{"", {}}, IntegerCase{" ", {}}, IntegerCase{"-", {}},
                                         IntegerCase{"+", {}}, IntegerCase{"$", {}}, IntegerCase{"0X", {}},
                                         IntegerCase{"x", {}}, IntegerCase{"12 ", {}}, IntegerCase{"1 2", {}},
                                         IntegerCase{"- 1", {}}, IntegerCase{"--1", {}}, IntegerCase{"+-1", {}},
                                         IntegerCase{"1.5", {}}, IntegerCase{"1e3", {}},
                                         IntegerCase{"2147483648", {}}, IntegerCase{"-2147483649", {}},
                                         IntegerCase{"99999999999999999999", {}},
                                         IntegerCase{"$100000000", {}}, IntegerCase{"\t1", {}},
                                         IntegerCase{"$1G", {}}, IntegerCase{"$-1", {}}, IntegerCase{"0x-1", {}},
                                         IntegerCase{"1x2", {}}, IntegerCase{"00x1", {}}));
// clang-format on

} // namespace
} // namespace kalmo
