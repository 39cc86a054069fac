#pragma once

#include <string>
#include <vector>

namespace kalmo {

// Writes lines, byte for byte and one write per line, into the file fileName on the handheld, replacing any file
// of that name. True when every line was written. A write that fails deletes the partly written file; a path
// longer than 260 characters is refused.
bool WriteDeviceFile(const std::string& fileName, const std::vector<std::string>& lines);

} // namespace kalmo
