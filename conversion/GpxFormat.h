#pragma once

#include "conversion/TextEncoding.h"
#include "conversion/WayPointFormat.h"

#include <optional>
#include <string>

namespace kalmo {

// GPX 1.1: one route per file, named after the route list, with a point per way point in the itinerary's
// order. Coordinates are the itinerary's integers written as exact decimals (4820958 is 48.20958); a way
// point off the globe (latitude beyond ±90°, longitude beyond ±180°) can be no GPX point and is left out. The
// file is UTF-8.
class GpxFormat : public WayPointFormat {
public:
    // The names are read in encoding; without one, in UTF-8 when the whole route list is well-formed UTF-8,
    // and in Windows-1252 otherwise. creator names the program in the file.
    explicit GpxFormat(std::optional<TextEncoding> encoding, std::string creator = "kalmo-itn")
        : m_fixed(encoding.has_value()), m_creator(std::move(creator)) {
        m_encoding = encoding.value_or(TextEncoding::Windows1252);
    }

    static constexpr std::string_view FileExtension = ".gpx";

    std::string_view Extension() const override { return FileExtension; }
    bool DecodesNames() const override { return !m_fixed; }
    void SetTextIsUtf8(bool utf8) override;
    void Convert(std::string_view text, ConvertedPiece& piece) const override {
        ConvertLines(*this, text, piece);
    }
    void AddWayPoint(std::size_t line, const RouteLineView& wayPoint, ConvertedPiece& piece) const final;
    // A route file's point, its coordinates with as many places as they have (at least five, as a route
    // list's), its name, when it has one, as it is.
    void AddPoint(const RoutePoint& point, ConvertedPiece& piece) const override;
    // routeName in UTF-8; an empty one gives a route without a name.
    std::string Header(std::string_view routeName) const override;
    std::string_view Trailer() const override;

private:
    bool m_fixed;
    std::string m_creator;
    TextEncoding m_encoding;
};

// The itinerary's coordinate (hundred-thousandths of a degree) as a decimal number of degrees: 4820958 is
// "48.20958", -13525683 is "-135.25683", -5 is "-0.00005". Written to out, which holds 24 bytes; returns the
// length.
std::size_t FormatDegrees(std::int64_t hundredThousandths, char* out);
// The same for ten-millionths of a degree, with the places it needs beyond five: 482095800 is "48.20958",
// 482095812 is "48.2095812".
std::size_t FormatFinerDegrees(std::int32_t tenMillionths, char* out);

} // namespace kalmo
