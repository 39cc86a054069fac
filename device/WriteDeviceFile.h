#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kalmo {

// Writes lines, byte for byte and one write per line, into the file fileName on the handheld, replacing any
// file of that name. True when every line was written. A write that fails deletes the partly written file; a
// path longer than 260 characters is refused.
bool WriteDeviceFile(const std::string& fileName, const std::vector<std::string>& lines);

// How a write to the handheld ended.
enum class DeviceWriteResult {
    Written,
    PathRefused, // the path does not fit the library's buffer: nothing was asked of the handheld
    NotCreated,  // the handheld did not create the file
    NotWritten,  // a write failed; the partly written file was deleted
};

// The same for an itinerary held as pieces of whole lines: one write per line, each line up to and including
// its line feed, so the handheld sees the writes it has always seen without the text being copied into lines.
DeviceWriteResult WriteDeviceText(const std::string& fileName, const std::vector<std::string>& pieces);

// Deletes the file fileName on the handheld (CeDeleteFile). True when the handheld reports it deleted; a path
// longer than 260 characters is refused.
bool DeleteDeviceFile(const std::string& fileName);

// Whether the handheld can hold a file of this name in its folder: the name is not empty, holds none of the
// characters its file system refuses (\ / : * ? " < > | and control characters), and the whole device path
// fits 260 characters. A name that fails here fails every time, however often it is tried.
bool DeviceAcceptsFile(const std::string& folder, const std::string& name);

} // namespace kalmo
