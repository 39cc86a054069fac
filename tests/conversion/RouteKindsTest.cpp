#include "conversion/RouteKinds.h"

#include "conversion/ItineraryFormat.h"
#include "conversion/PieceFiles.h"
#include "tests/support/FedText.h"
#include "tests/support/RouteText.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace kalmo {
namespace {

// A file's kind is told by the end of its name alone, its letters in any case, as the system matches a
// pattern.
TEST(RouteKindsTest, AFileNameGivesItsKindByItsExtension) {
    struct Case {
        const char* name;
        const RouteKind* kind;
    };
    const RouteKind* routeList = &RouteListKind();
    for (const Case& c :
         {Case{"Route.txt", routeList}, Case{"a.Txt", routeList}, Case{"B.TXT", routeList},
          Case{"a.b.txt", routeList}, Case{"Route.txt.bak", nullptr}, Case{"Route.txtx", nullptr},
          Case{"Route.tx", nullptr}, Case{"Route.", nullptr}, Case{"Route", nullptr}, Case{"txt", nullptr},
          Case{"notes.doc", nullptr}, Case{"d.t\xc3\xa4t", nullptr}}) {
        EXPECT_EQ(RouteKindOf(c.name), c.kind) << c.name;
        EXPECT_EQ(IsRouteFile(c.name), c.kind != nullptr) << c.name;
    }
    EXPECT_EQ(RouteKinds().front().extension, ".txt");
}

// Whatever the number of threads it may use, a kind's reader makes one route of a route list, through the
// files it is given, on the calling thread when it is asked to.
TEST(RouteKindsTest, TheRouteListReaderWritesOneRouteInTheFormat) {
    const std::string text = test::WayPoints(0, 3);
    for (const unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        test::Fed fed = test::Open(text, test::Source::Pipe);
        ItineraryFormat format;
        PieceFiles files(format, "Tour");
        const std::unique_ptr<RouteReader> reader = RouteListKind().makeReader({threads, 0, 0});
        EXPECT_EQ(reader->Read(fed.fd, format, files), ConversionOutcome::Done);
        ::close(fed.fd);
        fed.feeder.join();
        ASSERT_EQ(files.Files().size(), 1u);
        std::string written;
        for (const std::string& piece : files.Files().front().parts.at(0)) {
            written += piece;
        }
        EXPECT_EQ(written, test::ItineraryOf(text));
    }
}

} // namespace
} // namespace kalmo
