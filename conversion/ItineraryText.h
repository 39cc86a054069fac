#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kalmo {

// Appends a name (UTF-8) to an itinerary line in Windows-1252, what the programs that read itineraries take
// their names in: a character the code page holds as itself; a letter it lacks as its nearest letters ("ő" as
// "o", "ł" as "l", "ĳ" as "ij", "e" with a combining accent as "e"); any other as "?". "|" and every control
// character (line breaks among them) are left out, as they would break the line.
void AppendItineraryName(std::string& out, std::string_view name);

// A coordinate in ten-millionths of a degree in an itinerary's unit, hundred-thousandths of a degree, rounded
// half away from zero.
std::int32_t ItineraryUnits(std::int32_t tenMillionths);

} // namespace kalmo
