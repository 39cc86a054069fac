/*
 * Itinerary lines are built piece by piece: each way point or route point appends one line ending
 * in a type and records where the line ends in piece.ends. MarkFirst and MarkLast later rewrite
 * the ending of a finished line, always the last MarkedTail bytes.
 */
#include "conversion/ItineraryFormat.h"

#include "conversion/CoordinateConversion.h"
#include "conversion/ItineraryBuilder.h"
#include "conversion/ItineraryText.h"

#include <charconv>

namespace kalmo {

void ItineraryFormat::AddWayPoint(std::size_t, const RouteLineView& wayPoint, ConvertedPiece& piece) const {
    AppendWayPointFields(wayPoint, piece.bytes);
    piece.bytes.append(ItineraryTypeVia);
    // The end offset marks the line boundary within the piece's bytes.
    piece.ends.push_back(piece.bytes.size());
}

void ItineraryFormat::AddPoint(const RoutePoint& point, ConvertedPiece& piece) const {
    std::string& out = piece.bytes;
    char number[16];
    // A coordinate in ten-millionths of a degree goes through ItineraryUnits and is written in
    // decimal, followed by its bar.
    const auto appendUnits = [&](std::int32_t tenMillionths) {
        const auto end = std::to_chars(number, number + sizeof number, ItineraryUnits(tenMillionths)).ptr;
        out.append(number, end);
        out.push_back('|');
    };
    appendUnits(point.longitude);
    appendUnits(point.latitude);
    AppendItineraryName(out, point.name);
    out.push_back('|');
    // Only a stop gets 2 here; the first and last line may have their type changed afterwards.
    out.append(point.role == RoutePoint::Role::Stop ? ItineraryTypeDestination : ItineraryTypeVia);
    piece.ends.push_back(out.size());
}

// Every type is one digit: the end of a line, its type, "|" and CR LF, is replaced whole.
void ItineraryFormat::MarkLast(std::string& wayPoint) const {
    wayPoint.replace(wayPoint.size() - ItineraryTypeVia.size(), ItineraryTypeVia.size(),
                     ItineraryTypeDestination);
}

void ItineraryFormat::MarkFirst(std::string& wayPoint) const {
    wayPoint.replace(wayPoint.size() - ItineraryTypeVia.size(), ItineraryTypeVia.size(), ItineraryTypeStart);
}

// The length of the ending MarkFirst and MarkLast replace, the same for all three types.
std::size_t ItineraryFormat::MarkedTail() const {
    return ItineraryTypeVia.size();
}

} // namespace kalmo
