#pragma once

#include <string>
#include <string_view>

namespace kalmo {

// Writes text meant for a person (a message, the help) to fd. A Windows console shows characters, not bytes
// in whatever code page it happens to use: there the text goes as UTF-16, decoded as the program makes its
// messages (see MessageToUtf16). A file or a pipe, and every descriptor on Linux, gets the bytes unchanged,
// as a program reading them expects. False, with errno set, when it could not be written.
bool WriteText(int fd, std::string_view text);

// Whether fd is a console that takes characters (Windows: its handle has a console mode). False for files and
// pipes, and always on Linux, where a terminal takes the bytes.
bool IsConsole(int fd);

#ifdef _WIN32
// A message of the program as UTF-16. Its own words are written in UTF-8, while names and the system's texts
// come in the ANSI code page, and one message may hold both ("Datei C:\Müll.txt kann nicht geöffnet
// werden."): a well-formed UTF-8 sequence of two to four bytes is read as UTF-8, every other byte through the
// ANSI code page.
std::wstring MessageToUtf16(std::string_view text);
#endif

} // namespace kalmo
