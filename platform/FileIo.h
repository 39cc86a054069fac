#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace kalmo {

// Opens the file at path for reading, in binary mode (no line-end translation on Windows), not inherited by
// child processes where the system offers that. The descriptor, or -1 with errno set on failure.
int OpenForReading(const std::string& path);
// The same for a regular file that another program may hold: the open never waits for it. Where that
// program holds a lease on it (Linux), the open fails at once with EWOULDBLOCK instead of waiting until the
// lease is given up, as it fails with EBUSY where another program holds it open without sharing (Windows).
int OpenRegularFileForReading(const std::string& path);

// Opens a new, empty file for reading and writing that has no name: it lives in the system's folder for
// temporary files, readable by the user alone, and is gone once closed (also when the process ends in any
// way). The descriptor, or -1 with errno set on failure.
int OpenAnonymousTemporaryFile();

// Closes a descriptor. False, with errno set, when the system reports a failure (the descriptor is gone all
// the same).
bool CloseFile(int fd);

// write() until every byte is out, retrying after signals. Returns false with errno set on failure.
bool WriteAll(int fd, std::string_view bytes);

// read() retried after signals: the count read, 0 at the end, -1 with errno set on failure.
ssize_t ReadSome(int fd, char* buffer, std::size_t size);

// The read position of a regular file (which can be read again from there); -1 for anything else (a pipe, a
// terminal, a device).
std::int64_t RegularFileOffset(int fd);

// Moves the read position of a regular file. False, with errno set, on failure.
bool SeekTo(int fd, std::int64_t offset);

// Reads until the end, appending to bytes. False, with errno set, when a read fails (what was read before
// stays in bytes).
bool ReadToEnd(int fd, std::string& bytes);

} // namespace kalmo
