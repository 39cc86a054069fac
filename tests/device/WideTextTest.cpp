#include "platform/WideText.h"

#include "tests/device/CaseLabel.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace kalmo {
namespace {

struct ToDeviceCase {
    const char* label;
    std::string narrow;
    std::u16string wide; // expected contents; ignored when refused
    bool accepted;
};

std::string Repeat(const std::string& text, int times) {
    std::string repeated;
    for (int i = 0; i < times; ++i) {
        repeated += text;
    }
    return repeated;
}

void PrintTo(const ToDeviceCase& c, std::ostream* os) {
    *os << c.label;
}

class ToDevicePathTest : public testing::TestWithParam<ToDeviceCase> {};

TEST_P(ToDevicePathTest, ConvertsIntoTheZeroFilledBuffer) {
    const ToDeviceCase& c = GetParam();
    DevicePathBuffer buffer;
    buffer.fill(u'x'); // whatever the buffer held before
    ASSERT_EQ(ToDevicePath(c.narrow, buffer), c.accepted);
    const std::size_t used = c.accepted ? c.wide.size() : 0;
    EXPECT_EQ(std::u16string(buffer.data(), used), c.accepted ? c.wide : u"");
    EXPECT_TRUE(std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(used), buffer.end(),
                            [](char16_t unit) { return unit == 0; }))
        << "the rest of the buffer is zeros";
}

INSTANTIATE_TEST_SUITE_P(
    Table, ToDevicePathTest,
    testing::Values(ToDeviceCase{"Ascii", "\\SD CARD\\ITN\\Route.itn", u"\\SD CARD\\ITN\\Route.itn", true},
                    ToDeviceCase{"Empty", "", u"", true},
                    ToDeviceCase{"Umlaut", "\\SD CARD\\ITN\\W\xc3\xbcrzburg.itn",
                                 u"\\SD CARD\\ITN\\W\u00fcrzburg.itn", true},
                    ToDeviceCase{"Latin1Byte", "W\xfcrzburg \x80.itn", u"W\u00fcrzburg \u0080.itn", true},
                    ToDeviceCase{"CutUtf8Sequence", "a\xc3", u"a\u00c3", true},
                    ToDeviceCase{"OverlongSlash", "a\xc0\xaf", u"a\u00c0\u00af", true},
                    ToDeviceCase{"EncodedSurrogate", "\xed\xa0\x80", u"\u00ed\u00a0\u0080", true},
                    ToDeviceCase{"BeyondBmp", "\xf0\x9f\x9a\x97.itn", u"\U0001F697.itn", true},
                    ToDeviceCase{"Exactly260", std::string(260, 'a'), std::u16string(260, u'a'), true},
                    ToDeviceCase{"Exactly260Umlauts", Repeat("\xc3\xbc", 260), std::u16string(260, u'\u00fc'),
                                 true},
                    ToDeviceCase{"TooLong261", std::string(261, 'a'), u"", false},
                    ToDeviceCase{"PairPastTheEnd", std::string(259, 'a') + "\xf0\x9f\x9a\x97", u"", false},
                    ToDeviceCase{"ZeroByte", std::string("a\0b.itn", 7), u"", false}),
    test::CaseLabel());

TEST(FromUtf16Test, StopsAtZeroOrTheLimitAndRepairsLoneSurrogates) {
    EXPECT_EQ(FromUtf16(u"Route.itn\0rest", 260), "Route.itn");
    EXPECT_EQ(FromUtf16(u"Route.itn", 5), "Route");
    EXPECT_EQ(FromUtf16(u"W\u00fcrzburg", 260), "W\xc3\xbcrzburg");
    EXPECT_EQ(FromUtf16(u"\U0001F697", 260), "\xf0\x9f\x9a\x97");
    const char16_t lone[] = {u'a', 0xD800, u'b', 0xDC00, 0};
    EXPECT_EQ(FromUtf16(lone, 260), "a\xef\xbf\xbd"
                                    "b\xef\xbf\xbd");
    const char16_t cutPair[] = {u'a', 0xD83D, 0xDE97};
    EXPECT_EQ(FromUtf16(cutPair, 2), "a\xef\xbf\xbd") << "a pair cut by the limit";
}

TEST(WideTextTest, DeviceNamesGoThereAndBack) {
    for (const std::string name : {"Route.itn", "W\xc3\xbcrzburg.itn", "\xf0\x9f\x9a\x97 \xe2\x82\xac.itn"}) {
        SCOPED_TRACE(name);
        DevicePathBuffer buffer;
        ASSERT_TRUE(ToDevicePath(name, buffer));
        EXPECT_EQ(FromUtf16(buffer.data(), buffer.size()), name);
    }
}

} // namespace
} // namespace kalmo
