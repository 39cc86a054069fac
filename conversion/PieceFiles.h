#pragma once

#include "conversion/PieceOutput.h"
#include "conversion/RouteReader.h"
#include "conversion/RouteWriter.h"

#include <memory>
#include <string>
#include <vector>

namespace kalmo {

// The files one route file gives, held in memory as pieces of whole lines (PieceOutput), for the window to
// hand to a device one after the other.
class PieceFiles : public RouteFiles {
public:
    struct File {
        std::string routeName;           // the route's own name in the file (UTF-8); empty for a route list
        std::vector<std::string> pieces; // empty when none of its points could be written
        std::size_t leftOut = 0;         // points the format could not hold
    };

    // fileRouteName (UTF-8) goes into the header of a route that has no name of its own.
    PieceFiles(const WayPointFormat& format, std::string fileRouteName)
        : m_format(format), m_fileRouteName(std::move(fileRouteName)) {}

    RouteWriter& BeginRoute(std::string_view name) override;
    bool EndRoute() override;

    std::vector<File>& Files() { return m_files; }

private:
    const WayPointFormat& m_format;
    std::string m_fileRouteName;
    std::unique_ptr<PieceOutput> m_output;
    std::unique_ptr<RouteWriter> m_writer;
    std::vector<File> m_files;
};

// The route file at path, read by reader and written in format into files. False, with errno set, when the
// file could not be opened or read. A byte 0 ends a route list, so memory follows what is written, not the
// file.
bool ReadRouteFile(const std::string& path, RouteReader& reader, WayPointFormat& format, PieceFiles& files);

} // namespace kalmo
