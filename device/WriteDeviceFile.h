#pragma once

#include <string>
#include <vector>

namespace kalmo {

// Writes lines, byte for byte and one write per line, into the file fileName on the handheld, replacing any file
// of that name. True when every line was written. A write that fails deletes the partly written file; a path
// longer than 260 characters is refused.
bool WriteDeviceFile(const std::string& fileName, const std::vector<std::string>& lines);

// Whether the handheld can hold a file of this name in its folder: the name is not empty, holds none of the
// characters its file system refuses (\ / : * ? " < > | and control characters), and the whole device path
// fits 260 characters. A name that fails here fails every time, however often it is tried.
bool DeviceAcceptsFile(const std::string& folder, const std::string& name);

} // namespace kalmo
