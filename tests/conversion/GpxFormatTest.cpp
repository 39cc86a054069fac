/*
 * Checks the parts of the GPX output: the degree text, the UTF-8 check, the escaping of names into
 * XML text, and a whole conversion of itinerary lines into route points. The first three are
 * driven by tables. The last converts one four-line text and inspects the piece it fills.
 */
#include "conversion/GpxFormat.h"

#include "conversion/TextEncoding.h"

#include <gtest/gtest.h>

namespace kalmo {
namespace {

TEST(GpxFormatTest, DegreesAreTheItineraryIntegersWithAPoint) {
    // Inputs are hundred-thousandths of a degree and always get five decimals. A value between 0
    // and -1, such as -5, keeps its minus sign in front of the zero.
    const std::pair<std::int64_t, const char*> cases[] = {
        {4820958, "48.20958"}, {-13525683, "-135.25683"}, {-5, "-0.00005"},      {0, "0.00000"},
        {99999, "0.99999"},    {100000, "1.00000"},       {9000000, "90.00000"}, {-18000000, "-180.00000"},
    };
    for (const auto& [value, text] : cases) {
        char out[24];
        EXPECT_EQ(std::string(out, FormatDegrees(value, out)), text);
    }
}

TEST(GpxFormatTest, Utf8IsToldUpToTheFirstZero) {
    // Rejected are bytes outside any valid sequence, sequences cut short, overlong forms,
    // surrogates and code points above U+10FFFF. Nothing after the first zero byte is looked at,
    // so "ok\0\xfc" passes. The 40-byte row checks that a bad byte after a long plain run is still
    // caught.
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"plain ASCII, long enough for the sixteen-byte steps", true},
        {"Gr\xc3\xbc\xc3\x9f Gott \xf0\x9f\x98\x80", true},
        {"Gr\xfcn", false},                     // Windows-1252
        {"\xc3", false},                        // cut off at the end
        {"\xc0\xaf", false},                    // overlong
        {"\xed\xa0\x80", false},                // a surrogate
        {"\xf4\x90\x80\x80", false},            // past U+10FFFF
        {std::string("ok\0\xfc", 4), true},     // a byte 0 ends the text
        {std::string(40, 'a') + "\xfc", false}, // after a run of plain blocks
    };
    for (const auto& [text, utf8] : cases) {
        EXPECT_EQ(IsUtf8UpToZero(text), utf8) << testing::PrintToString(text);
    }
}

TEST(GpxFormatTest, NamesBecomeXmlText) {
    struct Case {
        std::string bytes;
        TextEncoding encoding;
        std::string xml;
    };
    // Only &, < and > are escaped. Windows-1252 bytes become UTF-8, with 0x80 as the euro sign and
    // the unassigned 0x81 as U+0081. Invalid UTF-8 becomes U+FFFD. Controls other than tab are
    // dropped, as are U+FFFE and U+FFFF, while 0x7F stays.
    const Case cases[] = {
        {"Bar & <Grill> \"x\" 'y'", TextEncoding::Utf8, "Bar &amp; &lt;Grill&gt; \"x\" 'y'"},
        {"L\xf6we \x80 \x81 \x9f", TextEncoding::Windows1252, "L\xc3\xb6we \xe2\x82\xac \xc2\x81 \xc5\xb8"},
        {"L\xc3\xb6we", TextEncoding::Utf8, "L\xc3\xb6we"},
        {"L\xf6we", TextEncoding::Utf8, "L\xef\xbf\xbdwe"},          // no UTF-8: U+FFFD
        {"a\x01\x1f\tb\x7f", TextEncoding::Windows1252, "a\tb\x7f"}, // controls XML forbids
        {"x\xef\xbf\xbe\xef\xbf\xbfy", TextEncoding::Utf8, "xy"},    // U+FFFE, U+FFFF
    };
    for (const Case& c : cases) {
        std::string out;
        AppendXmlText(out, c.bytes, c.encoding);
        EXPECT_EQ(out, c.xml) << testing::PrintToString(c.bytes);
    }
}

// Each way point is one point, in the order of the lines; one off the globe is left out and told with its
// line.
TEST(GpxFormatTest, WayPointsOffTheGlobeAreLeftOut) {
    GpxFormat format(TextEncoding::Windows1252);
    ConvertedPiece piece;
    // In "(840305,4812345)" the first number is the longitude and the second the latitude. The
    // second line's 9000006 converts to 9000017, past 90°, so it is left out, and the "rechts"
    // line gives no point.
    format.Convert("Start bei Abzweig (840305,4812345) Ulm.\r\n"
                   "bei Pol (840305,9000006) Nord.\r\n"
                   "rechts bei (1,2) x.\r\n"
                   "Ziel bei Ort (-18000000,-9000000) Ecke.\r\n",
                   piece);
    EXPECT_EQ(piece.bytes, "  <rtept lat=\"48.20958\" lon=\"8.67514\"><name>Ulm</name></rtept>\n"
                           "  <rtept lat=\"-90.00000\" lon=\"-180.00000\"><name>Ecke</name></rtept>\n");
    ASSERT_EQ(piece.ends.size(), 2u);
    ASSERT_EQ(piece.leftOut.size(), 1u);
    // Lines are counted from zero here, so 1 is the "bei Pol" line.
    EXPECT_EQ(piece.leftOut[0].line, 1u);
    // The latitude reported is the converted one, not the 9000006 written in the text.
    EXPECT_EQ(piece.leftOut[0].latitude, 9000017);
    EXPECT_EQ(piece.lines, 4u);
}

} // namespace
} // namespace kalmo
