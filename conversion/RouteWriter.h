#pragma once

#include "conversion/RouteOutput.h"
#include "conversion/WayPointFormat.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace kalmo {

// Writes the converted pieces of one route list, in order, as files of the format: the last way point of each
// file marked as the destination, and with a limit of way points per file, parts that each begin with the
// way point the one before ended with. Way points the format could not hold are told with their lines.
class RouteWriter {
public:
    using OnLeftOut = std::function<void(std::size_t lineNumber, const LeftOutPoint&)>;

    // maxPoints 0: no limit. routeName (UTF-8) goes into the format's header.
    RouteWriter(const WayPointFormat& format, RouteOutput& output, std::string routeName,
                std::size_t maxPoints, OnLeftOut onLeftOut);

    // False, with errno set, when writing failed.
    bool Add(const ConvertedPiece& piece);
    bool Finish();

    // Whether the route list had any way point (written or left out).
    bool HasWayPoints() const { return m_started; }
    // The way points written (each once, though a part begins with the last of the part before) and left out.
    std::size_t WrittenCount() const { return m_written; }
    std::size_t LeftOutCount() const { return m_leftOut; }

private:
    bool Start();
    // Ends the current part with the held way point, marked, and begins the next with it.
    bool NextPart();

    const WayPointFormat& m_format;
    RouteOutput& m_output;
    std::string m_routeName;
    std::size_t m_maxPoints;
    OnLeftOut m_onLeftOut;
    bool m_started = false;
    std::string m_held; // the newest way point: only the next one tells whether it ends its part
    bool m_holding = false;
    std::size_t m_inPart = 0;   // way points of the current part, the held one among them
    std::size_t m_lineBase = 0; // lines of the pieces before
    std::size_t m_written = 0;
    std::size_t m_leftOut = 0;
};

} // namespace kalmo
