/*
 * Gives the current local time as HH:MM:SS text, or empty text when the local time cannot be
 * computed.
 */
#include "platform/LocalTime.h"

#include <ctime>

namespace kalmo {

std::string TimeOfDay() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[16] = "";
    if (::localtime_r(&now, &local) != nullptr) {
        std::strftime(text, sizeof text, "%H:%M:%S", &local);
    }
    return text;
}

} // namespace kalmo
