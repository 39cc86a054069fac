#include "conversion/CoordinateConversion.h"

namespace kalmo {

std::size_t FormatCoordinate(std::int32_t value, char* out) {
    const bool negative = value < 0;
    const std::uint64_t magnitude =
        negative ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(value)) : static_cast<std::uint64_t>(value);
    const std::uint64_t degrees = magnitude / 100000;
    const std::uint64_t minutes = magnitude / 1000 % 100;
    const std::uint64_t tenths = magnitude % 1000;
    // (M / 60 + T / 36000) * 100000 is exactly (M * 600 + T) * 25 / 9, which is never a half away from an
    // integer, so rounding it in integers gives the floating-point result.
    const std::uint64_t fraction = ((minutes * 600 + tenths) * 50 + 9) / 18;
    std::uint64_t total = degrees * 100000 + fraction;

    char digits[MaxCoordinateTextLength];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + total % 10);
        total /= 10;
    } while (total != 0);
    while (count < 5) {
        digits[count++] = '0';
    }
    std::size_t length = 0;
    if (negative) {
        out[length++] = '-';
    }
    while (count != 0) {
        out[length++] = digits[--count];
    }
    return length;
}

std::string ConvertCoordinate(std::int32_t value) {
    char text[MaxCoordinateTextLength];
    return std::string(text, FormatCoordinate(value, text));
}

} // namespace kalmo
