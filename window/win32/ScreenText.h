#pragma once

#include <optional>
#include <string>
#include <string_view>

// The one place where the program's narrow texts (bytes in the ANSI code page) meet the system's wide calls.
namespace kalmo::win32 {

// A message or caption for the screen, decoded as a console gets it (MessageToUtf16): the program's own words
// in UTF-8, names and system texts in the ANSI code page. Only the screen sees the result; the program keeps
// its bytes.
std::wstring ToScreenText(std::string_view text);

// A path or a file name for the system and the screen: the ANSI code page's characters, exactly.
std::wstring ToSystemText(std::string_view text);

// A text the system gave (a path from the folder browser or a drop) as the program's narrow bytes, exactly.
// Nothing when a character has no form in the ANSI code page: a look-alike would name another file, and the
// narrow calls could not reach this one.
std::optional<std::string> ToProgramText(std::wstring_view text);

// A text the system gave as UTF-8, for a message about a name that ToProgramText cannot give.
std::string ToUtf8(std::wstring_view text);

} // namespace kalmo::win32
