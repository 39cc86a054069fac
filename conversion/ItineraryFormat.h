#pragma once

#include "conversion/WayPointFormat.h"

namespace kalmo {

// Itineraries (.itn): a line "longitude|latitude|name|type|" and CR LF per way point, the type 2 on the last
// line of a file and 0 on the others; the name's bytes as they stand in the route list.
class ItineraryFormat : public WayPointFormat {
public:
    static constexpr std::string_view FileExtension = ".itn";

    std::string_view Extension() const override { return FileExtension; }
    void Convert(std::string_view text, ConvertedPiece& piece) const override {
        ConvertLines(*this, text, piece);
    }
    void AddWayPoint(std::size_t line, const RouteLineView& wayPoint, ConvertedPiece& piece) const final;
    void MarkLast(std::string& wayPoint) const override;
    std::size_t MarkedTail() const override;
};

} // namespace kalmo
