#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace kalmo {

// A device path: at most 260 UTF-16 code units and a closing zero, zero-filled.
using DevicePathBuffer = std::array<char16_t, 261>;

// Converts narrow text (the locale's encoding, UTF-8 here) into the zero-filled buffer. False, with the
// buffer all zeros, when the text needs more than 260 code units or holds a zero byte: such a path would name
// another file than the one asked for. A byte that does not begin a well-formed UTF-8 sequence is taken as
// the Latin-1 character of that value, so that a name written in the old single-byte code page still reaches
// the handheld under its own letters.
bool ToDevicePath(std::string_view text, DevicePathBuffer& buffer);

// UTF-16 up to the first zero unit, at most maxUnits units, as narrow text. A lone surrogate becomes U+FFFD.
std::string FromUtf16(const char16_t* units, std::size_t maxUnits);

// Narrow text of the system (a file name, say), decoded in the system's narrow encoding, as UTF-8. A byte
// that is not valid there becomes U+FFFD.
std::string NarrowToUtf8(std::string_view text);
// UTF-8 text as the system's narrow text, for a file name: on Linux as it is (UTF-8 is the narrow encoding
// here); on Windows in the ANSI code page, a character it cannot hold as substitute (which names no file).
std::string Utf8ToNarrow(std::string_view text, char substitute = '_');

#ifdef _WIN32
// A narrow path of the system (the ANSI code page) in UTF-16, as the narrow calls would read it, for the
// wide calls. False when the text holds bytes that are not valid in the code page (or a zero byte).
bool NarrowToWide(std::string_view text, std::wstring& wide);
// The same, leniently: bytes the code page does not know become what the system makes of them, as the narrow
// calls would read them. Empty for an empty text, and for one the system cannot convert at all.
std::wstring AnsiToUtf16(std::string_view text);
// A name from the wide calls as narrow text. False when a character has no form in the ANSI code page: such
// a name could not be given back to any narrow call.
bool WideToNarrow(std::wstring_view wide, std::string& text);
#endif

} // namespace kalmo
