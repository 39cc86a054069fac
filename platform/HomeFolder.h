#pragma once

#include <string>

namespace kalmo {

// The user's own folder, as narrow text for the program's file calls: $HOME (else the user's entry in the
// system's list of users) on Linux, the profile folder (%USERPROFILE%) on Windows, there by its short (8.3)
// name where the ANSI code page cannot hold its long one. Empty when the system names none.
std::string HomeFolder();

} // namespace kalmo
