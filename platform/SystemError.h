#pragma once

#include <string>

namespace kalmo {

// The system's text for an errno value, in the language of the user's locale.
std::string SystemErrorText(int error);

} // namespace kalmo
