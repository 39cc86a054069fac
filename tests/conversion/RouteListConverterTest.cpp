#include "conversion/RouteListConverter.h"

#include "conversion/GpxFormat.h"
#include "conversion/ItineraryFormat.h"
#include "conversion/PieceOutput.h"
#include "conversion/RouteWriter.h"
#include "platform/FileIo.h"
#include "tests/support/FedText.h"
#include "tests/support/RouteText.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <unistd.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace kalmo {
namespace {

using test::Fed;
using test::Open;
using test::Source;
using test::WayPoint;

// What the converter must produce: the itinerary of the whole text at once.
std::string Expected(const std::string& text) {
    return test::ItineraryOf(text);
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

// The texts are made when their test runs: made when the tests are listed, they would slow every start.
struct ConverterCase {
    const char* name;
    std::string (*text)();
};

void PrintTo(const ConverterCase& c, std::ostream* os) {
    *os << c.name;
}

// Converts text in a format through the converter, as kalmo-itn does; without a converter through the engine
// on the calling thread alone, as the window converts.
RouteListConverter::Outcome ConvertText(RouteListConverter* converter, WayPointFormat& format,
                                        const std::string& text, Source source, std::string& converted) {
    Fed fed = Open(text, source);
    PieceOutput output;
    RouteListConverter::Outcome outcome;
    {
        RouteWriter writer(format, output, "", 0, [](std::size_t, const LeftOutPoint&) {});
        const auto deliver = [&writer](const ConvertedPiece& piece) { return writer.Add(piece); };
        if (converter != nullptr) {
            outcome = converter->Convert(fed.fd, format, deliver);
        } else {
            RouteSource routeSource(fed.fd);
            outcome = ConvertRoute(routeSource, format, deliver);
        }
        if (outcome == RouteListConverter::Outcome::Done) {
            EXPECT_TRUE(writer.Finish());
        }
    }
    ::close(fed.fd);
    if (fed.feeder.joinable()) {
        fed.feeder.join();
    }
    converted.clear();
    for (const std::string& piece : output.Pieces()) {
        converted += piece;
    }
    return outcome;
}

RouteListConverter::Outcome ConvertToItinerary(RouteListConverter& converter, const std::string& text,
                                               Source source, std::string& itinerary) {
    ItineraryFormat format;
    return ConvertText(&converter, format, text, source, itinerary);
}

class RouteListConverterTest : public testing::TestWithParam<std::tuple<ConverterCase, Source>> {};

std::string CaseName(const testing::TestParamInfo<std::tuple<ConverterCase, Source>>& test) {
    static const char* const kinds[] = {"_file", "_pipe"};
    std::string name =
        std::string(std::get<0>(test.param).name) + kinds[static_cast<int>(std::get<1>(test.param))];
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

TEST_P(RouteListConverterTest, GivesTheItineraryOfTheWholeText) {
    const auto& [converterCase, source] = GetParam();
    const std::string text = converterCase.text();
    RouteListConverter converter;
    std::string written;
    EXPECT_EQ(ConvertToItinerary(converter, text, source, written), RouteListConverter::Outcome::Done);
    const std::string expected = Expected(text);
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected);
    ItineraryFormat format;
    EXPECT_EQ(ConvertText(nullptr, format, text, source, written), RouteListConverter::Outcome::Done);
    EXPECT_TRUE(written == expected) << "on one thread";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RouteListConverterTest,
    testing::Combine(
        testing::Values(
            ConverterCase{"empty", [] { return std::string(); }},
            ConverterCase{"one way point without break", [] { return WayPoint(1, ""); }},
            ConverterCase{"way points throughout",
                          [] {
                              std::string text;
                              for (int i = 0; text.size() < (2u << 20); ++i) {
                                  text += WayPoint(i) + Filler(200, "\r\n");
                              }
                              return text;
                          }},
            // Way points only in the first and the last piece: the first one's type is known only at the end.
            ConverterCase{"way points far apart",
                          [] { return WayPoint(1) + Filler(1u << 20, "\r\n") + WayPoint(2); }},
            ConverterCase{"no way points", [] { return Filler(1u << 20, "\n"); }},
            // Old Mac line ends: pieces are cut after a CR, never between a CR and its LF.
            ConverterCase{"CR line ends",
                          [] { return WayPoint(1, "\r") + Filler(1u << 20, "\r") + WayPoint(2, "\r"); }},
            ConverterCase{"LF line ends",
                          [] { return WayPoint(1, "\n") + Filler(1u << 20, "\n") + WayPoint(2, "\n"); }},
            // A byte 0 ends the text, also when it stands pieces away from the start.
            ConverterCase{"byte 0 in a later piece",
                          [] {
                              return WayPoint(1) + Filler(1u << 20, "\r\n") + WayPoint(2) +
                                     std::string(1, '\0') + WayPoint(3);
                          }},
            // Lines longer than a piece arrive in fragments, and are decided when their last one is there: a
            // way point whose name fills many pieces, one that a late word rules out, one whose group comes
            // late, one with a CR LF after its last full fragment, one that the text's end ends.
            ConverterCase{"one line longer than a piece",
                          [] { return "bei (1,2) " + std::string(1u << 20, 'x') + "y.\r\n" + WayPoint(1); }},
            ConverterCase{"long lines among short ones",
                          [] {
                              const std::string lots(3u << 17, 'x');
                              return WayPoint(1) + "bei (1,2) " + lots + " links.\r\n" + WayPoint(2) +
                                     "bei " + lots + " (3,4) Ende.\n" + WayPoint(3) + "bei (5,6) " +
                                     lots.substr(10) + "\r\n" + "bei (7,8) " + lots + std::string(1, '\0') +
                                     WayPoint(4);
                          }},
            ConverterCase{"long line at the end without break",
                          [] { return WayPoint(1) + "bei (1,2) " + std::string(1u << 20, 'x') + "y."; }}),
        testing::Values(Source::File, Source::Pipe)),
    CaseName);

TEST(RouteListConverterTest, ReadFailureAndWriteFailureAreReported) {
    RouteListConverter converter;
    ItineraryFormat format;
    const auto accept = [](const ConvertedPiece&) { return true; };
    EXPECT_EQ(converter.Convert(-1, format, accept), RouteListConverter::Outcome::ReadFailed);

    for (const Source source : {Source::File, Source::Pipe}) {
        Fed fed = Open(WayPoint(1) + WayPoint(2), source);
        EXPECT_EQ(converter.Convert(fed.fd, format, [](const ConvertedPiece&) { return false; }),
                  RouteListConverter::Outcome::DeliverFailed);
        ::close(fed.fd);
        if (fed.feeder.joinable()) {
            fed.feeder.join();
        }
    }
}

// A receiver that fails half way through a long list abandons the pieces still being converted; the same
// converter then converts the next list whole.
TEST(RouteListConverterTest, WriteFailureHalfWayLeavesTheConverterUsable) {
    std::string text;
    for (int i = 0; text.size() < (9u << 20); ++i) {
        text += WayPoint(i) + Filler(100, "\r\n");
    }
    RouteListConverter converter;
    ItineraryFormat format;
    int calls = 0;
    const auto failThird = [&calls](const ConvertedPiece&) {
        if (++calls < 3) {
            return true;
        }
        errno = ENOSPC;
        return false;
    };
    Fed fed = Open(text, Source::File);
    errno = 0;
    EXPECT_EQ(converter.Convert(fed.fd, format, failThird), RouteListConverter::Outcome::DeliverFailed);
    ::close(fed.fd);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(errno, ENOSPC) << "the receiver's reason reaches the caller, whichever thread called it";

    std::string written;
    EXPECT_EQ(ConvertToItinerary(converter, text, Source::Pipe, written), RouteListConverter::Outcome::Done);
    EXPECT_TRUE(written == Expected(text));
}

// GPX tells the names' encoding from the whole list, however it arrives: UTF-8 names over many pieces are
// read as Windows-1252 once a single byte late in the list is no UTF-8; without that byte they stay UTF-8.
TEST(RouteListConverterTest, GpxTellsTheEncodingFromTheWholeList) {
    std::string utf8;
    for (int i = 0; utf8.size() < (1u << 20); ++i) {
        utf8 += "bei Ort (840305,4812345) M\xc3\xbcller.\r\n";
    }
    const std::string late = utf8 + "bei Ort (840305,4812345) M\xfcller.\r\n";
    const auto count = [](const std::string& text, const std::string& what) {
        std::size_t found = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
            ++found;
        }
        return found;
    };
    const std::size_t points = count(utf8, "\r\n");
    RouteListConverter converter;
    for (const Source source : {Source::File, Source::Pipe}) {
        SCOPED_TRACE(static_cast<int>(source));
        GpxFormat format(std::nullopt);
        std::string gpx;
        ASSERT_EQ(ConvertText(&converter, format, utf8, source, gpx), RouteListConverter::Outcome::Done);
        EXPECT_EQ(count(gpx, "<name>M\xc3\xbcller</name>"), points);
        ASSERT_EQ(ConvertText(&converter, format, late, source, gpx), RouteListConverter::Outcome::Done);
        // Both bytes of each UTF-8 sequence as a character of their own, and the late byte as "ü".
        EXPECT_EQ(count(gpx, "<name>M\xc3\x83\xc2\xbcller</name>"), points);
        EXPECT_EQ(count(gpx, "<name>M\xc3\xbcller</name>"), 1u);
    }
}

} // namespace
} // namespace kalmo
