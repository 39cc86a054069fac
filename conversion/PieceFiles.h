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
        std::string routeName; // the route's own name in the file (UTF-8); empty for a route list
        // A file's pieces for each part of the route (one, unless it holds more way points than a part
        // takes); none when none of its points could be written.
        std::vector<std::vector<std::string>> parts;
        std::size_t leftOut = 0; // points the format could not hold
    };

    // fileRouteName (UTF-8) goes into the header of a route that has no name of its own.
    PieceFiles(const WayPointFormat& format, std::string fileRouteName)
        : m_format(format), m_fileRouteName(std::move(fileRouteName)) {}

    RouteWriter& BeginRoute(std::string_view name) override;
    bool EndRoute() override;
    void PointLeftOut(std::size_t line, std::string_view why) override;

    std::vector<File>& Files() { return m_files; }
    // The points of the file its reader left out (a route file of another kind than route lists), and the
    // first of them: its line and why.
    std::size_t PointsLeftOut() const { return m_pointsLeftOut; }
    std::size_t FirstLeftOutLine() const { return m_firstLeftOutLine; }
    const std::string& FirstLeftOutWhy() const { return m_firstLeftOutWhy; }

private:
    const WayPointFormat& m_format;
    std::string m_fileRouteName;
    std::unique_ptr<PieceOutput> m_output;
    std::unique_ptr<RouteWriter> m_writer;
    std::vector<File> m_files;
    std::size_t m_pointsLeftOut = 0;
    std::size_t m_firstLeftOutLine = 0;
    std::string m_firstLeftOutWhy;
};

// The route file at path, read by reader and written in format into files; the open never waits for another
// program that holds the file (OpenRegularFileForReading). On ReadFailed errno says why; on Invalid the
// reader's Problem. A byte 0 ends a route list, so memory follows what is written, not the file.
ConversionOutcome ReadRouteFile(const std::string& path, RouteReader& reader, WayPointFormat& format,
                                PieceFiles& files);

} // namespace kalmo
