#include "conversion/CoordinateConversion.h"

#include <bit>
#include <cstring>

namespace kalmo {
namespace {

constexpr char DigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The itinerary's coordinate without its sign.
inline std::uint64_t ConvertMagnitude(std::uint64_t magnitude) {
    const std::uint64_t degrees = magnitude / 100000;
    const std::uint64_t minutes = magnitude / 1000 % 100;
    const std::uint64_t tenths = magnitude % 1000;
    // (M / 60 + T / 36000) * 100000 is exactly (M * 600 + T) * 25 / 9, which is never a half away from an
    // integer, so rounding it in integers gives the floating-point result.
    const std::uint64_t fraction = ((minutes * 600 + tenths) * 50 + 9) / 18;
    return degrees * 100000 + fraction;
}

inline std::uint64_t Magnitude(std::int32_t value) {
    return value < 0 ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(value))
                     : static_cast<std::uint64_t>(value);
}

} // namespace

std::int64_t ConvertCoordinateValue(std::int32_t value) {
    const auto converted = static_cast<std::int64_t>(ConvertMagnitude(Magnitude(value)));
    return value < 0 ? -converted : converted;
}

std::size_t FormatCoordinate(std::int32_t value, char* out) {
    const bool negative = value < 0;
    const std::uint64_t magnitude = Magnitude(value);
    // The common case: fewer than 1000 degrees, and minutes and tenths that make less than a whole degree.
    // The degree digits stay as they are, and the five fraction digits follow them.
    const auto rest = static_cast<std::uint32_t>(magnitude % 100000);
    const std::uint32_t sixtieths = rest - rest / 1000 * 400; // M * 600 + T
    if (std::endian::native == std::endian::little && magnitude < 100000000 && sixtieths < 36000) {
        const auto degrees = static_cast<std::uint32_t>(magnitude / 100000);
        const std::uint32_t fraction = (sixtieths * 50 + 9) / 18; // (M * 600 + T) * 25 / 9, rounded
        const auto pair = [](std::uint32_t twoDigits) {
            std::uint16_t characters = 0;
            std::memcpy(&characters, DigitPairs + twoDigits * 2, 2);
            return static_cast<std::uint64_t>(characters);
        };
        const std::uint32_t lastFour = fraction % 10000;
        const std::uint64_t fractionText = static_cast<std::uint64_t>('0' + fraction / 10000) |
                                           pair(lastFour / 100) << 8 | pair(lastFour % 100) << 24;
        char* p = out;
        if (negative) {
            *p++ = '-';
        }
        if (degrees >= 100) {
            *p++ = static_cast<char>('0' + degrees / 100);
        }
        if (degrees >= 10) {
            std::memcpy(p, DigitPairs + degrees % 100 * 2, 2);
            p += 2;
        } else if (degrees > 0) {
            *p++ = static_cast<char>('0' + degrees);
        }
        // Eight bytes go out; the ones past the digits are written over by whatever follows.
        std::memcpy(p, &fractionText, 8);
        return static_cast<std::size_t>(p - out) + 5;
    }
    std::uint64_t total = ConvertMagnitude(magnitude);

    if (std::endian::native == std::endian::little && total < 100000000) {
        // Every coordinate on the globe: eight digits put together in a register, two at a time (the first
        // character in the lowest byte), of which the last five to eight are written at once.
        const auto high = static_cast<std::uint32_t>(total / 10000);
        const auto low = static_cast<std::uint32_t>(total % 10000);
        const auto pair = [](std::uint32_t twoDigits) {
            std::uint16_t characters = 0;
            std::memcpy(&characters, DigitPairs + twoDigits * 2, 2);
            return static_cast<std::uint64_t>(characters);
        };
        std::uint64_t eight =
            pair(high / 100) | pair(high % 100) << 16 | pair(low / 100) << 32 | pair(low % 100) << 48;
        const std::size_t count = total >= 10000000 ? 8 : total >= 1000000 ? 7 : total >= 100000 ? 6 : 5;
        eight >>= 8 * (8 - count);
        std::size_t length = count;
        if (negative) {
            *out++ = '-';
            ++length;
        }
        // Eight bytes go out; the ones past the digits are written over by whatever follows.
        std::memcpy(out, &eight, 8);
        return length;
    }

    // At least five digits are written; the count is known first, so the digits go straight to their places,
    // two at a time from the right.
    std::size_t digits = 5;
    for (std::uint64_t limit = 100000; total >= limit && digits < 20; limit *= 10) {
        ++digits;
    }
    std::size_t length = digits;
    if (negative) {
        *out++ = '-';
        ++length;
    }
    char* p = out + digits;
    while (p - out >= 2) {
        p -= 2;
        std::memcpy(p, DigitPairs + total % 100 * 2, 2);
        total /= 100;
    }
    if (p != out) {
        *out = static_cast<char>('0' + total % 10);
    }
    return length;
}

std::string ConvertCoordinate(std::int32_t value) {
    char text[CoordinateBufferSize];
    return std::string(text, FormatCoordinate(value, text));
}

} // namespace kalmo
