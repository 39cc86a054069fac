#pragma once

#include <string>

namespace kalmo {

enum class FileKind { Missing, Folder, RegularFile, Other };

// What path names, links followed. Missing also when it cannot be looked at.
FileKind KindOf(const std::string& path);

} // namespace kalmo
