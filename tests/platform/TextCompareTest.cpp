#include "platform/TextCompare.h"

#include "tests/support/NarrowText.h"

#include <gtest/gtest.h>

namespace kalmo {
namespace {

struct SameTextCase {
    std::string a;
    std::string b;
    bool same;
};

void PrintTo(const SameTextCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.a) << " vs " << testing::PrintToString(c.b);
}

class SameTextTest : public testing::TestWithParam<SameTextCase> {};

// The test program runs under C.UTF-8 (on Windows under Wine: the ANSI code page is UTF-8 then).
// The texts are written in UTF-8; where the narrow encoding is another, those it can hold are converted.
TEST_P(SameTextTest, BothWaysAndByFoldedForm) {
    const SameTextCase& c = GetParam();
    const std::optional<std::string> a = test::Narrow(c.a);
    const std::optional<std::string> b = test::Narrow(c.b);
    if (!a || !b) {
        GTEST_SKIP() << "the narrow encoding is not UTF-8 and cannot hold these texts";
    }
    EXPECT_EQ(SameText(*a, *b), c.same);
    EXPECT_EQ(SameText(*b, *a), c.same);
    EXPECT_EQ(FoldCase(*a) == FoldCase(*b), c.same);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SameTextTest,
    testing::Values(SameTextCase{"", "", true}, SameTextCase{"a", "", false},
                    SameTextCase{"Route.txt", "ROUTE.TXT", true},
                    SameTextCase{"Route.txt", "Route.txt ", false},
                    SameTextCase{"/home/x/Weg.Txt", "/HOME/X/weg.tXT", true},
                    SameTextCase{"\xc3\x84", "\xc3\xa4", true}, // Ä, ä
                    SameTextCase{"Stra\xc3\x9f"
                                 "e",
                                 "STRA\xe1\xba\x9e"
                                 "E",
                                 true},                         // ß, capital ẞ
                    SameTextCase{"\xcf\x82", "\xce\xa3", true}, // final sigma, capital sigma
                    SameTextCase{"\xc3\xa9t\xc3\xa9", "\xc3\x89T\xc3\x89", true}, // été, ÉTÉ
                    SameTextCase{"\xc3\xa4", "a", false},
                    // Bytes that are not UTF-8 compare as themselves, and the letters around them still fold.
                    SameTextCase{"\xc4", "\xe4", false}, SameTextCase{"a\xff", "A\xff", true},
                    SameTextCase{"x\xc3", "X\xc3", true}, SameTextCase{"\xc3x", "\xc3X", true},
                    SameTextCase{"\xc3", "\xc3\xa4", false},
                    SameTextCase{std::string("a\0b", 3), std::string("A\0B", 3), true},
                    SameTextCase{std::string("a\0b", 3), "a", false}));

#ifndef _WIN32
// Elsewhere the folded form is the text in small letters; on Windows it is the system's sort key, which only
// the table above can check.
TEST(FoldCaseTest, FoldsToSmallLetters) {
    EXPECT_EQ(FoldCase("Route.TXT"), "route.txt");
    EXPECT_EQ(FoldCase("\xc3\x84rger\xff"), "\xc3\xa4rger\xff");
}
#endif

} // namespace
} // namespace kalmo
