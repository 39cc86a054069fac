#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kalmo {

// The separator of PC paths: "\" on Windows, "/" elsewhere. Paths on the handheld always use "\".
#ifdef _WIN32
inline constexpr char PathSeparator = '\\';
#else
inline constexpr char PathSeparator = '/';
#endif

// Where the last component of path begins: after its last separator ("/" everywhere; on Windows also "\", and
// the ":" after a drive letter).
std::size_t BaseNameStart(std::string_view path);

// folder and name with one separator between them (none added when folder already ends in one).
std::string JoinPath(std::string_view folder, std::string_view name);

// Creates a file for writing under a new, unique name beside finalPath (in the same folder, so that a rename
// can put it in place), readable by everyone and written byte for byte. Returns its descriptor and its name
// in tempPath; -1 with errno set when it cannot be made.
int CreateTemporaryBeside(const std::string& finalPath, std::string& tempPath);

// Sends the file's data to the disk. False, with errno set, when that fails.
bool FlushToDisk(int fd);

// Renames from to to, replacing a file of that name. False, with errno set, on failure.
bool RenameOver(const std::string& from, const std::string& to);

// Removes the file. False, with errno set, on failure.
bool RemoveFile(const std::string& path);

// Makes the descriptor pass bytes unchanged (Windows otherwise turns LF into CR LF on standard output and
// reads a Ctrl-Z as the end of standard input). Elsewhere it does nothing.
void UseBinaryMode(int fd);

} // namespace kalmo
