#include "conversion/ItineraryParser.h"

#include "conversion/RouteSource.h"
#include "tests/conversion/RecordingSink.h"
#include "tests/support/FedText.h"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace kalmo {
namespace {

using test::Source;

struct Parsed {
    bool read = false;
    ParseProblem problem;
    std::string recorded;
};

Parsed Parse(const std::string& text, Source source) {
    test::Fed fed = test::Open(text, source);
    test::RecordingSink sink;
    Parsed parsed;
    parsed.read = ItineraryParser().Parse(fed.fd, sink, parsed.problem);
    ::close(fed.fd);
    if (fed.feeder.joinable()) {
        fed.feeder.join();
    }
    parsed.recorded = sink.Text();
    return parsed;
}

// The lines of an itinerary however they end, with the names in the file's encoding; a line without the form
// after the first is left out and told, and the lines after it keep their numbers, also after a line longer
// than the reader's piece. The same from a file and from a pipe.
TEST(ItineraryParserTest, LinesAreReadWhateverTheirForm) {
    const std::string longLine = std::string(RouteSource::PieceSize * 2 + 5, 'x') + "\r\n";
    struct Case {
        std::string text;
        std::string recorded;
    };
    const Case cases[] = {
        {"100|200|a|0|\r\n-300|+400|b|2|\n500|600|c|3|\r700|800|d|4",
         "route\t\n"
         "point\t1\t0.0020000\t0.0010000\tpass\ta\n"
         "point\t2\t0.0040000\t-0.0030000\tstop\tb\n"
         "point\t3\t0.0060000\t0.0050000\tstop\tc\n"
         "point\t4\t0.0080000\t0.0070000\tpass\td\n"
         "end\n"},
        {"\xEF\xBB\xBF"
         "1|2|Gr\xC3\xBC\xC3\x9F|1|extra|fields|\r\n",
         "route\t\npoint\t1\t0.0000200\t0.0000100\tpass\tGrüß\nend\n"},
        {"1|2|Gr\xFC\xDF \x80|1|\r\n", "route\t\npoint\t1\t0.0000200\t0.0000100\tpass\tGrüß €\nend\n"},
        {"\r\n  \r\n 1 | 2 |  x y  | 3 \r\n",
         "route\t\npoint\t3\t0.0000200\t0.0000100\tstop\t  x y  \nend\n"},
        {"1|2|a|0|\n1|2|b\n1|x|c|0|\n1|2|d|zwei|\n" + longLine + "-18000000|-9000000|e|0|\n18000001|2|f|0|\n",
         "route\t\n"
         "point\t1\t0.0000200\t0.0000100\tpass\ta\n"
         "leftout\t2\tDie Zeile hat nicht die Form „Länge|Breite|Name|Art|“\n"
         "leftout\t3\tDie Zeile hat nicht die Form „Länge|Breite|Name|Art|“\n"
         "leftout\t4\tDie Zeile hat nicht die Form „Länge|Breite|Name|Art|“\n"
         "leftout\t5\tDie Zeile hat nicht die Form „Länge|Breite|Name|Art|“\n"
         "point\t6\t-90.0000000\t-180.0000000\tpass\te\n"
         "leftout\t7\tLänge „18000001“ liegt jenseits von ±180°\n"
         "end\n"},
        {"", ""},
    };
    for (const Case& c : cases) {
        for (const Source source : {Source::File, Source::Pipe}) {
            const Parsed parsed = Parse(c.text, source);
            EXPECT_TRUE(parsed.read) << parsed.problem.what;
            EXPECT_EQ(parsed.recorded, c.recorded) << testing::PrintToString(c.text.substr(0, 80));
        }
    }
}

// A file whose first line is no itinerary's, or that holds a byte 0, is refused: it is no itinerary.
TEST(ItineraryParserTest, OtherFilesAreRefused) {
    const std::tuple<std::string, std::size_t, const char*> cases[] = {
        {"\r\n<?xml version=\"1.0\"?>\r\n1|2|a|0|\r\n", 2,
         "Keine ITN-Datei: Die Zeile hat nicht die Form „Länge|Breite|Name|Art|“"},
        {std::string(RouteSource::PieceSize + 1, 'x') + "\n1|2|a|0|\n", 1,
         "Keine ITN-Datei: Die Zeile hat nicht die Form „Länge|Breite|Name|Art|“"},
        {std::string("1|2|a|0|\n3|4|b\0|0|\n5|6|c|0|\n", 28), 2,
         "Die Datei enthält ein Nullbyte und ist keine Textdatei"},
    };
    for (const auto& [text, line, what] : cases) {
        const Parsed parsed = Parse(text, Source::File);
        EXPECT_FALSE(parsed.read);
        EXPECT_EQ(parsed.problem.line, line);
        EXPECT_EQ(parsed.problem.what, what);
    }
}

} // namespace
} // namespace kalmo
