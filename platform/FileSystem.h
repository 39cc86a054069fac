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

// path as an absolute one: a relative path is taken from the current folder ("Eigene Dateien" becomes
// "/home/anna/Eigene Dateien", "C:\Users\Anna\Eigene Dateien"). path itself when that cannot be told.
std::string AbsolutePath(const std::string& path);

// Creates a file for writing under a new, unique name beside finalPath (in the same folder, so that a rename
// can put it in place), readable by everyone and written byte for byte. The name says whose it is and what it
// is ("~kalmo-", six letters or digits, ".tmp"), so that one left behind by a write that was cut short (a
// card pulled) is known for Kalmo's own, and it ends in no extension a navigator reads. Returns its
// descriptor and its name in tempPath; -1 with errno set when it cannot be made.
int CreateTemporaryBeside(const std::string& finalPath, std::string& tempPath);
// Whether name (without folder) is one that CreateTemporaryBeside gives, its letters in any case: a file of
// any other name is never taken for one.
bool IsTemporaryName(std::string_view name);

// From now on, a file made by CreateTemporaryBeside that has not been renamed into place or removed yet is
// removed when SIGINT, SIGTERM or SIGHUP ends the process (on Windows: Ctrl+C, Ctrl+Break or the console
// closed); then the process ends as the signal says. A signal that was ignored at the start stays ignored.
// Call once, at the start of main, before any other thread starts: on POSIX systems the signals are then
// taken by a thread of their own, never in the middle of making or renaming a file.
void RemoveTemporaryFilesOnTermination();

// Sends the file's data to the disk. False, with errno set, when that fails.
bool FlushToDisk(int fd);

// Renames from to to, replacing a file of that name. False, with errno set, on failure. A temporary file
// renamed into place is no longer removed at a signal.
bool RenameOver(const std::string& from, const std::string& to);

// Removes the file. False, with errno set, on failure.
bool RemoveFile(const std::string& path);

// Makes the descriptor pass bytes unchanged (Windows otherwise turns LF into CR LF on standard output and
// reads a Ctrl-Z as the end of standard input). Elsewhere it does nothing.
void UseBinaryMode(int fd);

} // namespace kalmo
