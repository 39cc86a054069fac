// Fuzzes the route file parsers (GPX and KML through the XML reader, itineraries): the first byte chooses the
// parser ('G' GPX, 'K' KML, any other an itinerary), the rest is the file. Checks what every parse hands its
// sink: routes begun and ended in turn, points only inside a route, every coordinate on the globe, names of
// well-formed UTF-8 within the parsers' bound, lines counted from 1, paths with points and names that exist,
// and a problem told whenever a file is refused.
#include "conversion/CappedText.h"
#include "conversion/GpxParser.h"
#include "conversion/ItineraryParser.h"
#include "conversion/KmlParser.h"
#include "platform/FileIo.h"
#include "platform/Utf8.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <unistd.h>

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "property violated: %s\n", what);
        std::abort();
    }
}

bool OnTheGlobe(std::int32_t latitude, std::int32_t longitude) {
    return latitude >= -900'000'000 && latitude <= 900'000'000 && longitude >= -1'800'000'000 &&
           longitude <= 1'800'000'000;
}

void CheckName(std::string_view name) {
    Check(name.size() <= kalmo::CappedText::MaxBytes, "a name within the bound");
    Check(kalmo::utf8::IsWellFormed(name), "a name of well-formed UTF-8");
}

class CheckingSink : public kalmo::RouteSink {
public:
    void BeginRoute(std::string_view name) override {
        Check(!m_inRoute, "a route begun inside a route");
        CheckName(name);
        m_inRoute = true;
    }
    void AddPoint(const kalmo::RoutePoint& point) override {
        Check(m_inRoute, "a point outside a route");
        Check(OnTheGlobe(point.latitude, point.longitude), "a route point on the globe");
        Check(point.line >= 1, "a point's line counted from 1");
        CheckName(point.name);
    }
    void EndRoute() override {
        Check(m_inRoute, "a route ended that was not begun");
        m_inRoute = false;
    }
    void AddPath(std::string_view name, kalmo::Path path) override {
        Check(!m_inRoute, "a path inside a route");
        Check(!path.points.empty(), "a path with points");
        CheckName(name);
        for (const kalmo::PathPoint& point : path.points) {
            Check(OnTheGlobe(point.latitude, point.longitude), "a path point on the globe");
            Check(point.name == kalmo::PathPoint::NoName || point.name < path.names.size(),
                  "a path name that exists");
        }
        for (const std::string& pointName : path.names) {
            CheckName(pointName);
        }
    }
    void LeftOut(std::size_t line, std::string_view why) override {
        Check(line >= 1, "a point left out with its line");
        Check(!why.empty() && kalmo::utf8::IsWellFormed(why), "a reason in well-formed UTF-8");
    }

    bool InRoute() const { return m_inRoute; }

private:
    bool m_inRoute = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    std::unique_ptr<kalmo::RouteParser> parser;
    if (data[0] == 'G') {
        parser = std::make_unique<kalmo::GpxParser>();
    } else if (data[0] == 'K') {
        parser = std::make_unique<kalmo::KmlParser>();
    } else {
        parser = std::make_unique<kalmo::ItineraryParser>();
    }
    std::FILE* file = std::tmpfile();
    Check(file != nullptr, "a temporary file");
    Check(std::fwrite(data + 1, 1, size - 1, file) == size - 1 && std::fflush(file) == 0,
          "the input written");
    std::rewind(file);
    CheckingSink sink;
    kalmo::ParseProblem problem;
    if (parser->Parse(::fileno(file), sink, problem)) {
        Check(!sink.InRoute(), "every route ended");
    } else {
        Check(!problem.what.empty() && kalmo::utf8::IsWellFormed(problem.what), "a refusal told in UTF-8");
    }
    std::fclose(file);
    return 0;
}
