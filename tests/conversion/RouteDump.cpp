// kalmo_route_dump FILE...: what the route file parsers hand a sink, in RecordingSink's lines, for the
// scripts that compare it with other readers. The parser follows the file's extension (.gpx, .kml or .kmz,
// .itn); a problem is written as "problem<TAB>line<TAB>what" and makes the status 1.
#include "conversion/GpxParser.h"
#include "conversion/ItineraryParser.h"
#include "conversion/KmlParser.h"
#include "platform/FileIo.h"
#include "tests/conversion/RecordingSink.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

std::unique_ptr<kalmo::RouteParser> ParserFor(const std::string& path) {
    const std::string extension = path.substr(path.find_last_of('.') + 1);
    if (extension == "gpx") {
        return std::make_unique<kalmo::GpxParser>();
    }
    if (extension == "kml" || extension == "kmz") {
        return std::make_unique<kalmo::KmlParser>();
    }
    if (extension == "itn") {
        return std::make_unique<kalmo::ItineraryParser>();
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string path = argv[i];
        const std::unique_ptr<kalmo::RouteParser> parser = ParserFor(path);
        const int fd = kalmo::OpenForReading(path);
        if (parser == nullptr || fd < 0) {
            std::fprintf(stderr, "kalmo_route_dump: %s: no route file that can be read\n", path.c_str());
            return 2;
        }
        kalmo::test::RecordingSink sink;
        kalmo::ParseProblem problem;
        const bool parsed = parser->Parse(fd, sink, problem);
        kalmo::CloseFile(fd);
        std::string text = sink.Text();
        if (!parsed) {
            text += "problem\t" + std::to_string(problem.line) + "\t" + problem.what + "\n";
            status = 1;
        }
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    return status;
}
