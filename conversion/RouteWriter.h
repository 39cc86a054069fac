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

    // Before the first piece, from the reader: a part holds at most maxPoints way points (0: as the writer
    // was made), and where markStarts (the route of a route file of another kind than route lists) the first
    // way point of each part is marked as its start (WayPointFormat::MarkFirst).
    void Limit(std::size_t maxPoints, bool markStarts) {
        if (maxPoints != 0) {
            m_maxPoints = maxPoints;
        }
        m_markStarts = markStarts;
    }

    // False, with errno set, when writing failed.
    bool Add(const ConvertedPiece& piece);
    bool Finish();

    // The way points written (each once, though a part begins with the last of the part before) and left out.
    std::size_t WrittenCount() const { return m_written; }
    std::size_t LeftOutCount() const { return m_leftOut; }

private:
    bool Start();
    // Ends the current part with the held way point, marked, and begins the next with it.
    bool NextPart();
    // Writes the held way point on in its part, marked as the part's start where it is the first.
    bool WriteHeld();

    const WayPointFormat& m_format;
    RouteOutput& m_output;
    std::string m_routeName;
    std::size_t m_maxPoints;
    OnLeftOut m_onLeftOut;
    bool m_started = false;
    std::string m_held; // the newest way point: only the next one tells whether it ends its part
    bool m_holding = false;
    bool m_markStarts = false;
    std::size_t m_inPart = 0;   // way points of the current part, the held one among them
    std::size_t m_part = 1;     // the number of the current part
    std::size_t m_lineBase = 0; // lines of the pieces before
    std::size_t m_written = 0;
    std::size_t m_leftOut = 0;
};

} // namespace kalmo
