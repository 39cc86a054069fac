/*
 * Checks the two directions between the program's narrow texts and the UTF-16 units the handheld
 * takes. ToDevicePath writes into a DevicePathBuffer and refuses any text that will not fit whole.
 * FromUtf16 reads units back until a zero or a given limit. The table cases run through one
 * parameterised test. Cases that assume UTF-8 are skipped where the narrow encoding is something
 * else. A last test checks that device names survive the round trip.
 */
#include "platform/WideText.h"

#include "tests/device/CaseLabel.h"
#include "tests/support/Standin.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace kalmo {
namespace {

struct ToDeviceCase {
    const char* label;
    std::string narrow;
    std::u16string wide; // expected contents; ignored when refused
    bool accepted;
    bool utf8Only = false; // about UTF-8 as the narrow encoding (on Windows: the ANSI code page 65001)
};

void PrintTo(const ToDeviceCase& c, std::ostream* os) {
    *os << c.label;
}

class ToDevicePathTest : public testing::TestWithParam<ToDeviceCase> {};

TEST_P(ToDevicePathTest, ConvertsIntoTheZeroFilledBuffer) {
    const ToDeviceCase& c = GetParam();
    if (c.utf8Only && !test::NarrowIsUtf8()) {
        GTEST_SKIP() << "the narrow texts are not UTF-8 here";
    }
    DevicePathBuffer buffer;
    // The 'x' fill proves that ToDevicePath zeroes the whole buffer. On refusal, used is 0, so
    // every unit must then be zero.
    buffer.fill(u'x'); // whatever the buffer held before
    ASSERT_EQ(ToDevicePath(c.narrow, buffer), c.accepted);
    const std::size_t used = c.accepted ? c.wide.size() : 0;
    EXPECT_EQ(std::u16string(buffer.data(), used), c.accepted ? c.wide : u"");
    EXPECT_TRUE(std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(used), buffer.end(),
                            [](char16_t unit) { return unit == 0; }))
        << "the rest of the buffer is zeros";
}

// Bytes that are not valid UTF-8 become one unit each, with the byte's own value: "a\xc3" gives
// 'a' and U+00C3. A four-byte sequence becomes a surrogate pair of two units. So 259 'a' plus the
// car needs 261 units and is refused whole rather than split.
INSTANTIATE_TEST_SUITE_P(
    Table, ToDevicePathTest,
    testing::Values(
        ToDeviceCase{"Ascii", "\\SD CARD\\ITN\\Route.itn", u"\\SD CARD\\ITN\\Route.itn", true},
        ToDeviceCase{"Empty", "", u"", true},
        ToDeviceCase{"Umlaut", test::Narrow(u"\\SD CARD\\ITN\\W\u00fcrzburg.itn"),
                     u"\\SD CARD\\ITN\\W\u00fcrzburg.itn", true},
        ToDeviceCase{"Latin1Byte", "W\xfcrzburg \x80.itn", u"W\u00fcrzburg \u0080.itn", true, true},
        ToDeviceCase{"CutUtf8Sequence", "a\xc3", u"a\u00c3", true, true},
        ToDeviceCase{"OverlongSlash", "a\xc0\xaf", u"a\u00c0\u00af", true, true},
        ToDeviceCase{"EncodedSurrogate", "\xed\xa0\x80", u"\u00ed\u00a0\u0080", true, true},
        ToDeviceCase{"BeyondBmp", "\xf0\x9f\x9a\x97.itn", u"\U0001F697.itn", true, true},
        ToDeviceCase{"Exactly260", std::string(260, 'a'), std::u16string(260, u'a'), true},
        ToDeviceCase{"Exactly260Umlauts", test::Narrow(std::u16string(260, u'\u00fc')),
                     std::u16string(260, u'\u00fc'), true},
        ToDeviceCase{"TooLong261", std::string(261, 'a'), u"", false},
        ToDeviceCase{"PairPastTheEnd", std::string(259, 'a') + "\xf0\x9f\x9a\x97", u"", false, true},
        ToDeviceCase{"ZeroByte", std::string("a\0b.itn", 7), u"", false}),
    test::CaseLabel());

// With the limit 5, "Route.itn" yields "Route". In cutPair the limit 2 keeps only 'a' and the high
// surrogate, and that lone half is replaced by U+FFFD.
TEST(FromUtf16Test, StopsAtZeroOrTheLimitAndRepairsLoneSurrogates) {
    EXPECT_EQ(FromUtf16(u"Route.itn\0rest", 260), "Route.itn");
    EXPECT_EQ(FromUtf16(u"Route.itn", 5), "Route");
    EXPECT_EQ(FromUtf16(u"W\u00fcrzburg", 260), test::Narrow(u"W\u00fcrzburg"));
    EXPECT_EQ(FromUtf16(u"\U0001F697", 260), test::Narrow(u"\U0001F697"));
    const char16_t lone[] = {u'a', 0xD800, u'b', 0xDC00, 0};
    EXPECT_EQ(FromUtf16(lone, 260), test::Narrow(u"a\ufffdb\ufffd"));
    const char16_t cutPair[] = {u'a', 0xD83D, 0xDE97};
    EXPECT_EQ(FromUtf16(cutPair, 2), test::Narrow(u"a\ufffd")) << "a pair cut by the limit";
}

TEST(WideTextTest, DeviceNamesGoThereAndBack) {
    // What the narrow encoding can hold of each (on code page 1252 the car is a "?").
    for (const std::string& name : {test::Narrow(u"Route.itn"), test::Narrow(u"W\u00fcrzburg.itn"),
                                    test::Narrow(u"\U0001F697 \u20ac.itn")}) {
        SCOPED_TRACE(name);
        DevicePathBuffer buffer;
        ASSERT_TRUE(ToDevicePath(name, buffer));
        // The limit is the whole buffer, so reading ends at the first zero that ToDevicePath left
        // after the name.
        EXPECT_EQ(FromUtf16(buffer.data(), buffer.size()), name);
    }
}

} // namespace
} // namespace kalmo
