/*
 * Tests that SplitRouteLines and the incremental RouteLineSplitter give the same lines from a
 * table of texts, whether the text arrives whole or in two pieces cut at every byte. They also
 * test that LoadRouteList reads a file's bytes unchanged into lines, and that on failure it clears
 * the lines and gives an error naming the path and the reason.
 */
#include "conversion/RouteListLoader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace kalmo {
namespace {

using Lines = std::vector<std::string>;

struct SplitCase {
    std::string text;
    Lines lines;
};

// Prints only the escaped text, so a failing case shows its exact bytes.
void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.text);
}

class SplitTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, WholeAndInEveryPairOfPieces) {
    const SplitCase& c = GetParam();
    EXPECT_EQ(SplitRouteLines(c.text), c.lines);
    // However the bytes arrive, the lines are the same: in particular a CR LF cut between two pieces.
    for (std::size_t cut = 0; cut <= c.text.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        Lines lines;
        RouteLineSplitter splitter([&lines](std::string_view line) { lines.emplace_back(line); });
        splitter.Feed(std::string_view(c.text).substr(0, cut));
        // An empty piece in between must not disturb what the splitter holds, such as a CR whose
        // LF is still to come.
        splitter.Feed("");
        splitter.Feed(std::string_view(c.text).substr(cut));
        splitter.Finish();
        EXPECT_EQ(lines, c.lines);
    }
}

// CR, LF and CR LF each end a line, so "a\n\rb" gives "a", "" and "b". A final break adds no empty
// line: "\n" gives one empty line. A byte 0 ends the text, so "a\r\0\nb" gives only "a".
INSTANTIATE_TEST_SUITE_P(
    Table, SplitTest,
    testing::Values(SplitCase{"", {}}, SplitCase{"a", {"a"}}, SplitCase{"a\r\n", {"a"}},
                    SplitCase{"a\r\nb", {"a", "b"}}, SplitCase{"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
                    SplitCase{"a\n\rb", {"a", "", "b"}}, SplitCase{"a\r\r\nb", {"a", "", "b"}},
                    SplitCase{"\n", {""}}, SplitCase{"\r\n\r\n", {"", ""}}, SplitCase{"a\r\n\r\n", {"a", ""}},
                    SplitCase{std::string("a\0b\nc", 5), {"a"}}, SplitCase{std::string("a\n\0b", 4), {"a"}},
                    SplitCase{std::string("\0a", 2), {}}, SplitCase{std::string("a\r\0\nb", 5), {"a"}},
                    SplitCase{"\xe4\xf6\xfc\xff \xc3\xa4\r\n", {"\xe4\xf6\xfc\xff \xc3\xa4"}}));

class LoadTest : public testing::Test {
protected:
    // The process id in the folder name keeps test processes running at once apart; the destructor
    // removes the folder with its contents.
    LoadTest() : m_dir(std::filesystem::temp_directory_path() / ("kalmo-load-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(m_dir);
    }
    ~LoadTest() override { std::filesystem::remove_all(m_dir); }

    std::filesystem::path m_dir;
};

TEST_F(LoadTest, ReadsTheFileAsLines) {
    const auto path = m_dir / "Route.txt";
    // A Ctrl-Z (0x1A) is an ordinary byte: reading in text mode would end the file there on Windows.
    std::ofstream(path, std::ios::binary) << "bei (1,2) x\r\nZiel\xfc\x1a\nEnde";
    Lines lines = {"stale"};
    std::string error;
    ASSERT_TRUE(LoadRouteList(path.string(), lines, error));
    EXPECT_EQ(lines, (Lines{"bei (1,2) x", "Ziel\xfc\x1a", "Ende"}));
}

TEST_F(LoadTest, FailureNamesThePathAndTheReason) {
    // Both a missing file and a directory must fail to open.
    for (const auto& path : {m_dir / "missing.txt", m_dir}) {
        SCOPED_TRACE(path.string());
        Lines lines = {"stale"};
        std::string error;
        EXPECT_FALSE(LoadRouteList(path.string(), lines, error));
        EXPECT_TRUE(lines.empty());
        EXPECT_TRUE(error.starts_with("Datei " + path.string() + " kann nicht geöffnet werden. ")) << error;
        // Something must follow the fixed prefix: the reason.
        EXPECT_GT(error.size(), ("Datei " + path.string() + " kann nicht geöffnet werden. ").size());
    }
}

} // namespace
} // namespace kalmo
