#include "tools/ItineraryFormat.h"

#include "conversion/ItineraryBuilder.h"
#include "conversion/RouteListLoader.h"

namespace kalmo {

void ItineraryFormat::Convert(std::string_view text, ConvertedPiece& piece) const {
    piece.bytes.clear();
    piece.ends.clear();
    piece.leftOut.clear();
    std::size_t lines = 0;
    piece.endsText = !ForEachRouteLine(text, [&piece, &lines](std::string_view line) {
        ++lines;
        if (AppendWayPoint(line, piece.bytes)) {
            piece.bytes.append(ItineraryTypeVia);
            piece.ends.push_back(piece.bytes.size());
        }
    });
    piece.lines = lines;
}

void ItineraryFormat::MarkLast(std::string& wayPoint) const {
    wayPoint.replace(wayPoint.size() - ItineraryTypeVia.size(), ItineraryTypeVia.size(),
                     ItineraryTypeDestination);
}

} // namespace kalmo
