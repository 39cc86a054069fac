#pragma once

#include "conversion/RouteLineParser.h"
#include "conversion/RoutePoint.h"
#include "conversion/WayPointScanner.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kalmo {

// A way point that the format cannot hold (a GPX point off the globe), with its line counted from 0 in its
// piece and its coordinates in hundred-thousandths of a degree.
struct LeftOutPoint {
    std::size_t line = 0;
    std::int64_t latitude = 0;
    std::int64_t longitude = 0;
};

// What a piece of a route list gives: made on any thread, written in order on one.
struct ConvertedPiece {
    std::string bytes;                 // the way points' text, back to back, each as if it were not the last
    std::vector<std::size_t> ends;     // where each way point's text ends in bytes
    std::vector<LeftOutPoint> leftOut; // in the order of their lines
    std::size_t lines = 0;             // lines the piece ends
    bool endsText = false;             // a byte 0 ended the route list in this piece

    void Clear() {
        bytes.clear();
        ends.clear();
        leftOut.clear();
        lines = 0;
        endsText = false;
    }
};

// How way points are written: an itinerary (.itn) or a GPX route.
class WayPointFormat {
public:
    virtual ~WayPointFormat() = default;

    // The files' extension, with its dot.
    virtual std::string_view Extension() const = 0;

    // Whether the names are decoded: then the converter tells SetTextIsUtf8, before the first piece, whether
    // the route list is well-formed UTF-8 as a whole.
    virtual bool DecodesNames() const { return false; }
    virtual void SetTextIsUtf8(bool) {}

    // Converts whole lines of a route list into piece (cleared first). Called on several threads at once.
    virtual void Convert(std::string_view text, ConvertedPiece& piece) const = 0;
    // Appends one way point, found on the line-th line of the piece.
    virtual void AddWayPoint(std::size_t line, const RouteLineView& wayPoint,
                             ConvertedPiece& piece) const = 0;
    // Appends a point of a route file of another kind (GPX, KML, an itinerary), its name in UTF-8: a stop, or
    // a point the route passes.
    virtual void AddPoint(const RoutePoint& point, ConvertedPiece& piece) const = 0;

    // What a file holds before its first way point, and after its last.
    virtual std::string Header(std::string_view) const { return {}; }
    virtual std::string_view Trailer() const { return {}; }

    // Makes a way point's text that of the last way point of its file, or of the first (where a route of
    // points marks its start; a route list's itineraries never do).
    virtual void MarkLast(std::string&) const {}
    virtual void MarkFirst(std::string&) const {}
    // How many bytes at the end of a way point's text MarkLast may change: the rest can be written before the
    // next way point shows whether it was the last.
    virtual std::size_t MarkedTail() const { return 0; }

protected:
    // Convert for a format whose AddWayPoint is final: the scanner's way points, without a virtual call for
    // each of millions.
    template <typename Format>
    static void ConvertLines(const Format& format, std::string_view text, ConvertedPiece& piece) {
        piece.Clear();
        piece.endsText =
            !ForEachWayPoint(text, piece.lines, [&](std::size_t line, const RouteLineView& wayPoint) {
                format.Format::AddWayPoint(line, wayPoint, piece);
            });
    }
};

} // namespace kalmo
