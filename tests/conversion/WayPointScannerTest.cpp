#include "conversion/WayPointScanner.h"

#include "tests/support/RouteText.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace kalmo {
namespace {

struct Found {
    std::size_t line;
    std::string text;
    std::int32_t first;
    std::int32_t second;
    bool operator==(const Found&) const = default;
};

// What ForEachWayPoint must find, the plain way: the lines one by one, their words searched for one by one.
std::vector<Found> LineByLine(std::string_view text, std::size_t& lines, bool& whole) {
    std::vector<Found> found;
    const std::vector<std::string> all = test::LinesOf(text);
    lines = all.size();
    whole = text.find('\0') == std::string_view::npos;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (const std::optional<RouteLineView> wayPoint = test::PlainWayPoint(all[i])) {
            found.push_back({i, std::string(wayPoint->Name), wayPoint->First, wayPoint->Second});
        }
    }
    return found;
}

std::vector<Found> Scanned(std::string_view text, WayPointScanner::Code code, std::size_t& lines,
                           bool& whole) {
    std::vector<Found> found;
    whole = ForEachWayPoint(
        text, lines,
        [&](std::size_t line, const RouteLineView& wayPoint) {
            found.push_back({line, std::string(wayPoint.Name), wayPoint.First, wayPoint.Second});
        },
        code);
    return found;
}

// Random texts of the pieces that matter (the words, their beginnings, groups, every kind of line break, byte
// 0), long enough to cross the 64-byte blocks at every position: the scanner finds what the line-by-line way
// finds, with the widest vector code this processor has and with the narrower ones that others run.
class WayPointScannerTest : public testing::TestWithParam<WayPointScanner::Code> {};

TEST_P(WayPointScannerTest, FindsWhatTheLinesGive) {
    // A line's pieces, and every kind of line break and the byte 0 that ends the text.
    std::vector<std::string> pieces = test::WayPointPieces();
    for (const char* end : {"\r", "\n", "\r\n", "\n\r", "\r\r\n"}) {
        pieces.push_back(end);
    }
    pieces.push_back(std::string(1, '\0'));
    std::mt19937 random(12345);
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        const int count = static_cast<int>(random() % 120);
        for (int i = 0; i < count; ++i) {
            text += pieces[random() % pieces.size()];
        }
        // Rarely a byte 0: most texts are scanned to their end.
        if (random() % 4 != 0) {
            std::erase(text, '\0');
        }
        std::size_t expectedLines = 0, lines = 0;
        bool expectedWhole = false, whole = false;
        const std::vector<Found> expected = LineByLine(text, expectedLines, expectedWhole);
        const std::vector<Found> found = Scanned(text, GetParam(), lines, whole);
        ASSERT_EQ(found, expected) << testing::PrintToString(text);
        ASSERT_EQ(lines, expectedLines) << testing::PrintToString(text);
        ASSERT_EQ(whole, expectedWhole) << testing::PrintToString(text);
    }
}

std::string CodeName(const testing::TestParamInfo<WayPointScanner::Code>& code) {
    switch (code.param) {
    case WayPointScanner::Code::Widest:
        return "Widest";
    case WayPointScanner::Code::Sse2:
        return "Sse2";
    case WayPointScanner::Code::Portable:
        break;
    }
    return "Portable";
}

INSTANTIATE_TEST_SUITE_P(Codes, WayPointScannerTest,
                         testing::Values(WayPointScanner::Code::Widest, WayPointScanner::Code::Sse2,
                                         WayPointScanner::Code::Portable),
                         CodeName);

} // namespace
} // namespace kalmo
