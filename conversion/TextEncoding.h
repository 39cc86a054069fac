#pragma once

#include <string>
#include <string_view>

namespace kalmo {

// How the bytes of a route list's names are read: the planner writes Windows-1252, or UTF-8.
enum class TextEncoding { Utf8, Windows1252 };

// Whether bytes, up to the first byte 0 (which ends a route list), are well-formed UTF-8: no overlong form,
// no surrogate, nothing past U+10FFFF, no sequence cut off at the end.
bool IsUtf8UpToZero(std::string_view bytes);

// Appends bytes, decoded in encoding, to out as UTF-8 character data of an XML document: "&", "<" and ">"
// escaped, the characters XML 1.0 does not allow (control characters other than tab, line feed and carriage
// return, U+FFFE, U+FFFF) left out. In UTF-8, a byte that begins no well-formed sequence becomes U+FFFD; the
// five bytes that Windows-1252 leaves unassigned become the control characters of their value, as Windows
// reads them.
void AppendXmlText(std::string& out, std::string_view bytes, TextEncoding encoding);

} // namespace kalmo
