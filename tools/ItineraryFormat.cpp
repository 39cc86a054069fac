/*
 * Turns route text into itinerary way point records, each ending with the via type, and can retype
 * the last record as the destination.
 */
#include "tools/ItineraryFormat.h"

#include "conversion/ItineraryBuilder.h"
#include "conversion/WayPointScanner.h"

namespace kalmo {

void ItineraryFormat::Convert(std::string_view text, ConvertedPiece& piece) const {
    piece.bytes.clear();
    piece.ends.clear();
    piece.leftOut.clear();
    piece.endsText =
        !ForEachWayPoint(text, piece.lines, [&piece](std::size_t, const RouteLineView& wayPoint) {
            AppendWayPointFields(wayPoint, piece.bytes);
            piece.bytes.append(ItineraryTypeVia);
            // ends holds the running end offset of each record: records of 30 and 28 bytes give 30
            // and 58.
            piece.ends.push_back(piece.bytes.size());
        });
}

void ItineraryFormat::MarkLast(std::string& wayPoint) const {
    // Assumes the record ends with the via type that Convert appended to it.
    wayPoint.replace(wayPoint.size() - ItineraryTypeVia.size(), ItineraryTypeVia.size(),
                     ItineraryTypeDestination);
}

std::size_t ItineraryFormat::MarkedTail() const {
    return ItineraryTypeVia.size();
}

} // namespace kalmo
