/*
 * Formats the current local time as zero-padded hours, minutes and seconds, e.g. "09:05:07".
 */
#include "platform/LocalTime.h"

#include <cstdio>
#include <windows.h>

namespace kalmo {

std::string TimeOfDay() {
    SYSTEMTIME local{};
    ::GetLocalTime(&local);
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", local.wHour, local.wMinute, local.wSecond);
    return text;
}

} // namespace kalmo
