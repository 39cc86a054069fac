/*
 * Checks ConvertCoordinate, which takes an integer packed as degrees, minutes and tenths of a
 * second and returns the decimal text of hundred-thousandths of a degree. A parameterised table
 * pins chosen values: carries, short values and both int32 extremes. A random sweep then compares
 * every in-range value with a floating-point formula.
 */
#include "conversion/CoordinateConversion.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>

namespace kalmo {
namespace {

// One row of the table: the packed input and the exact text expected for it.
struct CoordinateCase {
    std::int32_t value;
    const char* text;
};

// Names a failing parameter by its input value alone, so the log shows which row broke.
void PrintTo(const CoordinateCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.value);
}

class CoordinateConversionTest : public testing::TestWithParam<CoordinateCase> {};

TEST_P(CoordinateConversionTest, GivesHundredThousandthsOfADegree) {
    EXPECT_EQ(ConvertCoordinate(GetParam().value), GetParam().text) << "value " << GetParam().value;
}

// Each row reads value as degrees·100000 + minutes·1000 + tenths. For 840305 that is 8°, 40′ and
// 305 tenths, and 40/60 + 305/36000 = 0.6751389 rounds to 67514, giving "867514". A minus sign
// leads the whole text, and zero degrees leave only the five fraction digits.
INSTANTIATE_TEST_SUITE_P(
    Table, CoordinateConversionTest,
    testing::Values(CoordinateCase{840305, "867514"}, CoordinateCase{4812345, "4820958"},
                    CoordinateCase{1234567, "1258242"}, CoordinateCase{34567, "58242"},
                    CoordinateCase{10000, "16667"}, CoordinateCase{-1234567, "-1258242"},
                    CoordinateCase{-34567, "-58242"}, CoordinateCase{-840305, "-867514"},
                    CoordinateCase{1000004, "1000011"}, CoordinateCase{1000005, "1000014"},
                    CoordinateCase{1000000, "1000000"}, CoordinateCase{1030000, "1050000"},
                    CoordinateCase{5959599, "5999997"}, CoordinateCase{123456789, "123495525"},
                    CoordinateCase{0, "00000"},
                    // Minutes of 60 or more and tenths of 600 or more carry into the degrees.
                    CoordinateCase{1060000, "1100000"}, CoordinateCase{1099999, "1167775"},
                    CoordinateCase{-1060000, "-1100000"}, CoordinateCase{99999, "167775"},
                    // Minutes below 60 whose tenths still make a whole degree.
                    CoordinateCase{1059999, "1101108"}, CoordinateCase{-59999, "-101108"},
                    CoordinateCase{35999, "61108"}, CoordinateCase{100000599, "100001664"},
                    // Fewer than five digits: the missing leading digits are zeros.
                    CoordinateCase{345, "00958"}, CoordinateCase{-345, "-00958"}, CoordinateCase{1, "00003"},
                    CoordinateCase{-1, "-00003"}, CoordinateCase{INT32_MAX, "2147540131"},
                    CoordinateCase{INT32_MIN, "-2147540133"}));

// For every valid value the text is the degree digits followed by the floating-point fraction, padded to
// five.
TEST(CoordinateConversionTest, ValidValuesMatchTheFloatingPointFormula) {
    std::mt19937 random(20261212);
    std::uniform_int_distribution<int> degrees(0, 21000);
    std::uniform_int_distribution<int> minutes(0, 59);
    std::uniform_int_distribution<int> tenths(0, 599);
    for (int i = 0; i < 200000; ++i) {
        const int d = degrees(random), m = minutes(random), t = tenths(random);
        // Odd rounds are negated, except for a zero magnitude, because zero is expected as "00000"
        // with no sign.
        const bool negative = (i & 1) != 0 && (d | m | t) != 0;
        // The largest value is 21000·100000 + 59599 = 2100059599, still below INT32_MAX, so this
        // product cannot overflow.
        const std::int32_t magnitude = d * 100000 + m * 1000 + t;
        // Minutes stay below 60 and tenths below 600, so the fraction peaks at 99997 and never
        // carries into the degrees; carries are covered only by the table.
        const auto fraction = static_cast<long>(std::lround((m / 60.0 + t / 36000.0) * 100000.0));
        char expected[16];
        // With no whole degrees there are no degree digits, only the padded fraction, as in
        // "00958" for 345.
        if (d == 0) {
            std::snprintf(expected, sizeof expected, "%s%05ld", negative ? "-" : "", fraction);
        } else {
            std::snprintf(expected, sizeof expected, "%s%d%05ld", negative ? "-" : "", d, fraction);
        }
        ASSERT_EQ(ConvertCoordinate(negative ? -magnitude : magnitude), expected) << magnitude;
    }
}

} // namespace
} // namespace kalmo
