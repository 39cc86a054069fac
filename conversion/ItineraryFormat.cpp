#include "conversion/ItineraryFormat.h"

#include "conversion/ItineraryBuilder.h"

namespace kalmo {

void ItineraryFormat::AddWayPoint(std::size_t, const RouteLineView& wayPoint, ConvertedPiece& piece) const {
    AppendWayPointFields(wayPoint, piece.bytes);
    piece.bytes.append(ItineraryTypeVia);
    piece.ends.push_back(piece.bytes.size());
}

void ItineraryFormat::MarkLast(std::string& wayPoint) const {
    wayPoint.replace(wayPoint.size() - ItineraryTypeVia.size(), ItineraryTypeVia.size(),
                     ItineraryTypeDestination);
}

std::size_t ItineraryFormat::MarkedTail() const {
    return ItineraryTypeVia.size();
}

} // namespace kalmo
