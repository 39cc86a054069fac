#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kalmo {

// The single-byte codes route files come in beyond those expat knows itself: Windows-1252 (the planners' and
// navigators' code page), ISO-8859-15 (Latin-9), and Latin-1 under the names expat does not take for it.
enum class SingleByteCode { Windows1252, Latin9, Latin1 };

// The code an XML declaration names (letter case ignored), if it is one of these.
std::optional<SingleByteCode> SingleByteCodeNamed(std::string_view name);

// The character a byte stands for. The five bytes Windows-1252 leaves unassigned stand for the control
// characters of their value, as Windows reads them.
char32_t CharacterOf(SingleByteCode code, unsigned char byte);

// Appends bytes in code to out as UTF-8.
void AppendAsUtf8(std::string& out, std::string_view bytes, SingleByteCode code);

} // namespace kalmo
