#include "tools/RouteListConverter.h"

#include "conversion/ItineraryBuilder.h"
#include "conversion/RouteListLoader.h"
#include "platform/FileIo.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <unistd.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace kalmo {
namespace {

// What the converter must produce: the itinerary of the whole text at once.
std::string Expected(const std::string& text) {
    std::vector<std::string> itinerary;
    BuildItinerary(SplitRouteLines(text), itinerary);
    std::string all;
    for (const std::string& line : itinerary) {
        all += line;
    }
    return all;
}

// Several megabytes, so that the text is cut into pieces converted on different threads.
std::string Filler(std::size_t bytes, const char* lineEnd) {
    std::string text;
    while (text.size() < bytes) {
        text += "rechts abbiegen bei Kreuzung (840400,4812400) Nord.";
        text += lineEnd;
        text += "weiter 2,5 km der Strasse folgen";
        text += lineEnd;
    }
    return text;
}

std::string WayPoint(int n, const char* lineEnd = "\r\n") {
    return "weiter bei Ort (" + std::to_string(840000 + n) + ",4812345) Punkt " + std::to_string(n) + "." + lineEnd;
}

struct ConverterCase {
    const char* name;
    std::string text;
};

void PrintTo(const ConverterCase& c, std::ostream* os) {
    *os << c.name;
}

class RouteListConverterTest : public testing::TestWithParam<ConverterCase> {};

TEST_P(RouteListConverterTest, GivesTheItineraryOfTheWholeText) {
    const std::string& text = GetParam().text;
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), file), text.size());
    std::fflush(file);
    std::rewind(file);

    std::string written;
    RouteListConverter converter;
    const auto outcome = converter.Convert(::fileno(file), [&written](std::string_view bytes) {
        written.append(bytes);
        return true;
    });
    std::fclose(file);
    const std::string expected = Expected(text);
    EXPECT_EQ(outcome, expected.empty() ? RouteListConverter::Outcome::NoWayPoints
                                        : RouteListConverter::Outcome::Written);
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RouteListConverterTest,
    testing::Values(
        ConverterCase{"empty", ""}, ConverterCase{"one way point without break", WayPoint(1, "")},
        ConverterCase{"way points throughout",
                      [] {
                          std::string text;
                          for (int i = 0; text.size() < (6u << 20); ++i) {
                              text += WayPoint(i) + Filler(200, "\r\n");
                          }
                          return text;
                      }()},
        // Way points only in the first and the last piece: the first one's type is known only at the end.
        ConverterCase{"way points far apart", WayPoint(1) + Filler(5u << 20, "\r\n") + WayPoint(2)},
        ConverterCase{"no way points", Filler(3u << 20, "\n")},
        // Old Mac line ends: pieces are cut after a CR, never between a CR and its LF.
        ConverterCase{"CR line ends", WayPoint(1, "\r") + Filler(3u << 20, "\r") + WayPoint(2, "\r")},
        ConverterCase{"LF line ends", WayPoint(1, "\n") + Filler(3u << 20, "\n") + WayPoint(2, "\n")},
        // A byte 0 ends the text, also when it stands pieces away from the start.
        ConverterCase{"byte 0 in a later piece",
                      WayPoint(1) + Filler(3u << 20, "\r\n") + WayPoint(2) + std::string(1, '\0') + WayPoint(3)},
        ConverterCase{"one line longer than a piece",
                      "bei (1,2) " + std::string(3u << 20, 'x') + "y.\r\n" + WayPoint(1)}));

TEST(RouteListConverterTest, ReadFailureAndWriteFailureAreReported) {
    RouteListConverter converter;
    const auto accept = [](std::string_view) { return true; };
    EXPECT_EQ(converter.Convert(-1, accept), RouteListConverter::Outcome::ReadFailed);

    int pipeFds[2];
#ifdef _WIN32
    ASSERT_EQ(::_pipe(pipeFds, 1 << 16, _O_BINARY), 0);
#else
    ASSERT_EQ(::pipe(pipeFds), 0);
#endif
    const std::string text = WayPoint(1) + WayPoint(2);
    ASSERT_TRUE(WriteAll(pipeFds[1], text));
    ::close(pipeFds[1]);
    EXPECT_EQ(converter.Convert(pipeFds[0], [](std::string_view) { return false; }),
              RouteListConverter::Outcome::WriteFailed);
    ::close(pipeFds[0]);
}

// A writer that fails half way through a long list abandons the pieces still being converted; the same
// converter then converts the next list whole.
TEST(RouteListConverterTest, WriteFailureHalfWayLeavesTheConverterUsable) {
    std::string text;
    for (int i = 0; text.size() < (9u << 20); ++i) {
        text += WayPoint(i) + Filler(100, "\r\n");
    }
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), file), text.size());
    std::fflush(file);
    std::rewind(file);

    RouteListConverter converter;
    int writes = 0;
    const auto failThird = [&writes](std::string_view) {
        if (++writes < 3) {
            return true;
        }
        errno = ENOSPC;
        return false;
    };
    errno = 0;
    EXPECT_EQ(converter.Convert(::fileno(file), failThird), RouteListConverter::Outcome::WriteFailed);
    EXPECT_EQ(writes, 3);
    EXPECT_EQ(errno, ENOSPC) << "the writer's reason reaches the caller, whichever thread wrote";

    std::rewind(file);
    std::string written;
    EXPECT_EQ(converter.Convert(::fileno(file),
                                [&written](std::string_view bytes) {
                                    written.append(bytes);
                                    return true;
                                }),
              RouteListConverter::Outcome::Written);
    std::fclose(file);
    EXPECT_TRUE(written == Expected(text));
}

} // namespace
} // namespace kalmo
