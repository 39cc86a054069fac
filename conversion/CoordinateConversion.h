#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kalmo {

// The longest text FormatCoordinate writes: a sign and ten digits.
inline constexpr std::size_t MaxCoordinateTextLength = 11;
// The room FormatCoordinate needs: it may write a few bytes past the text, which whatever follows writes
// over.
inline constexpr std::size_t CoordinateBufferSize = 16;

// Turns the planner's degrees-minutes-seconds integer (decimal digits D...DMMTTT: degrees, minutes, tenths of
// seconds) into the itinerary's hundred-thousandths of a degree: the degree digits and five fraction digits.
// Minutes of 60 or more and tenths of 600 or more carry into the degrees; a value of fewer than five digits
// reads its missing leading digits as zeros.
std::string ConvertCoordinate(std::int32_t value);

// The same text, written to out (room for CoordinateBufferSize bytes); returns its length.
std::size_t FormatCoordinate(std::int32_t value, char* out);

// The itinerary's coordinate as a number: hundred-thousandths of a degree, with the sign of value.
std::int64_t ConvertCoordinateValue(std::int32_t value);

} // namespace kalmo
