/*
 * Checks how decimal-degree text is read into integer ten-millionths of a degree, and the German
 * messages given when a point's coordinates cannot be read. ReadDegrees is driven by a table of
 * text, limit and expected outcome. ReadCoordinates is driven with missing, out-of-range and
 * malformed halves.
 */
#include "conversion/DecimalDegrees.h"

#include <gtest/gtest.h>

namespace kalmo {
namespace {

// Exactly seven decimals, the eighth rounding the magnitude half away from zero, without floating point: no
// value comes out a ten-millionth off, as a double's 48.2095800 may.
TEST(DecimalDegreesTest, DegreesAreReadExactlyToSevenDecimals) {
    using enum DegreesReading;
    struct Case {
        const char* text;
        std::int32_t limit;
        DegreesReading reading;
        std::int32_t value;
    };
    // The limit is applied after rounding: "179.99999995" becomes exactly 1800000000 and passes,
    // while "90.00000005" becomes 900000001 and exceeds 90. Only surrounding blanks, tabs and line
    // ends are skipped; exponents, commas, hex, inner blanks, doubled signs and non-ASCII digits
    // give NoNumber.
    const Case cases[] = {
        {"48.2095800", 90, Valid, 482095800},
        {"-7.5", 180, Valid, -75000000},
        {"+.5", 90, Valid, 5000000},
        {"5.", 90, Valid, 50000000},
        {" \t8\r\n", 90, Valid, 80000000},
        {"-0", 90, Valid, 0},
        {"0.00000005", 90, Valid, 1},
        {"-0.00000005", 90, Valid, -1},
        {"0.0000000499999999999", 90, Valid, 0},
        {"1.23456785", 180, Valid, 12345679},
        {"-1.23456784999", 180, Valid, -12345678},
        {"179.99999995", 180, Valid, 1800000000},
        {"-180.00000004", 180, Valid, -1800000000},
        {"90.00000005", 90, OutOfRange, 0},
        {"0000000000000000000000048.5", 90, Valid, 485000000},
        {"91", 90, OutOfRange, 0},
        {"-99999999999999999999999999.5", 180, OutOfRange, 0},
        {"1e5", 90, NoNumber, 0},
        {"48,5", 90, NoNumber, 0},
        {"", 90, NoNumber, 0},
        {"  ", 90, NoNumber, 0},
        {"-", 90, NoNumber, 0},
        {".", 90, NoNumber, 0},
        {"1.2.3", 90, NoNumber, 0},
        {"0x10", 90, NoNumber, 0},
        {"- 5", 90, NoNumber, 0},
        {"5 5", 90, NoNumber, 0},
        {"+-5", 90, NoNumber, 0},
        {"nan", 90, NoNumber, 0},
        {"\xD9\xA1", 90, NoNumber, 0}, // an Arabic-Indic digit one
    };
    for (const Case& c : cases) {
        std::int32_t value = 0;
        EXPECT_EQ(ReadDegrees(c.text, c.limit, value), c.reading) << c.text;
        // The value is compared only for Valid rows, since the test does not fix what other
        // outcomes leave in it.
        if (c.reading == Valid) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(DecimalDegreesTest, APointWithoutAPlaceIsToldWhy) {
    using Text = std::optional<std::string_view>;
    // Each row holds latitude, longitude and the exact message, with nullopt for a missing half.
    // The last row shows that an overlong text is quoted only by a prefix ending in an ellipsis.
    const std::tuple<Text, Text, const char*> cases[] = {
        {std::nullopt, std::nullopt, "keine Koordinaten"},
        {"48.1", std::nullopt, "keine Länge"},
        {std::nullopt, "11.5", "keine Breite"},
        {"-90.1", "11.5", "Breite „-90.1“ liegt jenseits von ±90°"},
        {"48.1", "180.5", "Länge „180.5“ liegt jenseits von ±180°"},
        {"48°7'", "11.5", "Breite „48°7'“ ist keine Dezimalzahl"},
        {"48.1", "11.5555555555555555555555555555555555555555x",
         "Länge „11.55555555555555555555555555555…“ ist keine Dezimalzahl"},
    };
    for (const auto& [latitude, longitude, why] : cases) {
        std::int32_t lat = 0;
        std::int32_t lon = 0;
        std::string told;
        // Every row must fail, and the message must match byte for byte.
        EXPECT_FALSE(ReadCoordinates(latitude, longitude, lat, lon, told));
        EXPECT_EQ(told, why);
    }
}

} // namespace
} // namespace kalmo
