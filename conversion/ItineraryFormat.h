#pragma once

#include "conversion/WayPointFormat.h"

namespace kalmo {

// Itineraries (.itn): a line "longitude|latitude|name|type|" and CR LF per way point. A route list's way
// points have the type 0, and 2 on the last line of a file; their names are the bytes as they stand in the
// route list. The points of a route file of another kind have 2 for a stop and 0 for a point the route
// passes, 4 on the first line and 2 on the last (as the programs that read itineraries take them), their
// names in Windows-1252 (AppendItineraryName).
class ItineraryFormat : public WayPointFormat {
public:
    static constexpr std::string_view FileExtension = ".itn";

    std::string_view Extension() const override { return FileExtension; }
    void Convert(std::string_view text, ConvertedPiece& piece) const override {
        ConvertLines(*this, text, piece);
    }
    void AddWayPoint(std::size_t line, const RouteLineView& wayPoint, ConvertedPiece& piece) const final;
    void AddPoint(const RoutePoint& point, ConvertedPiece& piece) const override;
    void MarkLast(std::string& wayPoint) const override;
    void MarkFirst(std::string& wayPoint) const override;
    std::size_t MarkedTail() const override;
};

} // namespace kalmo
