#pragma once

#include <string>

namespace kalmo {

// The time of day now, in the user's time zone: "14:05:09".
std::string TimeOfDay();

} // namespace kalmo
