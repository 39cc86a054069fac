#pragma once

#include <string>

namespace kalmo {

// The folder that holds the running program file, without a closing separator: where the settings file
// lives. On Windows a folder whose long name the ANSI code page cannot hold is given by its short (8.3) name,
// which the narrow calls can open. "." when the system does not tell.
std::string ProgramFolder();

} // namespace kalmo
