#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kalmo {

enum class DegreesReading { Valid, NoNumber, OutOfRange };

// Decimal degrees ("48.2095800", "-7.5", "+.5", " 8 ") as ten-millionths of a degree, exactly: digits beyond
// the seventh decimal round half away from zero, and no floating point is used on the way. Blanks (XML's
// white space) around the number are allowed; an exponent, a decimal comma or anything else is NoNumber.
// OutOfRange when the rounded value lies beyond ±limit degrees.
DegreesReading ReadDegrees(std::string_view text, std::int32_t limit, std::int32_t& value);

// A point's latitude and longitude from their texts (nullopt where the file gives none). False, with the
// reason in German, when the point has no place on the globe.
bool ReadCoordinates(std::optional<std::string_view> latitudeText,
                     std::optional<std::string_view> longitudeText, std::int32_t& latitude,
                     std::int32_t& longitude, std::string& why);

// A text of the file in a message, in German quotes: a few dozen bytes at most, not cut inside a character.
std::string QuotedForMessage(std::string_view text);

} // namespace kalmo
