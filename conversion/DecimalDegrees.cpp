/*
 * Reads decimal degrees as exact ten-millionths using integer arithmetic, and turns failures into
 * German messages. ReadCoordinates first checks that both texts are present, then reads latitude
 * against 90 and longitude against 180, stopping at the first failure. Why words the result and
 * QuotedForMessage quotes the offending text.
 */
#include "conversion/DecimalDegrees.h"

#include "platform/Utf8.h"

#include <cstddef>

namespace kalmo {
namespace {

// Ten-millionths per degree: 48.20958 reads as 482095800.
constexpr std::int64_t Scale = 10'000'000;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string Why(DegreesReading reading, std::string_view text, const char* what, const char* limit) {
    if (reading == DegreesReading::NoNumber) {
        return std::string(what) + " " + QuotedForMessage(text) + " ist keine Dezimalzahl";
    }
    return std::string(what) + " " + QuotedForMessage(text) + " liegt jenseits von ±" + limit + "°";
}

} // namespace

std::string QuotedForMessage(std::string_view text) {
    constexpr std::size_t Shown = 32;
    std::string out = "„";
    if (text.size() <= Shown) {
        out.append(text);
    } else {
        std::size_t end = Shown;
        // text[32] exists since text is longer than 32; stepping back over continuation bytes ends
        // the shown part on a whole character before the ellipsis.
        while (end > 0 && utf8::IsContinuation(static_cast<unsigned char>(text[end]))) {
            --end;
        }
        out.append(text.substr(0, end)).append("…");
    }
    return out + "“";
}

DegreesReading ReadDegrees(std::string_view text, std::int32_t limit, std::int32_t& value) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Whole degrees past the limit need not be counted: the value is out of range once it is a number.
    std::int64_t degrees = 0;
    bool tooLarge = false;
    std::size_t digits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i, ++digits) {
        degrees = degrees * 10 + (text[i] - '0');
        // Clamping to limit + 1 keeps degrees small however many digits follow, so a long run such
        // as 99999999999 can neither overflow nor pass as in range.
        if (degrees > limit) {
            tooLarge = true;
            degrees = limit + 1;
        }
    }
    std::int64_t fraction = 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        std::size_t decimals = 0;
        bool roundUp = false;
        for (; i < text.size() && IsDigit(text[i]); ++i, ++decimals, ++digits) {
            // Only seven places count, and the eighth decides the rounding; further digits are
            // read but ignored. So 0.123456749 gives 1234567 and 0.123456750 gives 1234568.
            if (decimals < 7) {
                fraction = fraction * 10 + (text[i] - '0');
            } else if (decimals == 7) {
                // The magnitude is rounded: an eighth digit of 5 or more (a half, or more than a half) goes
                // up, away from zero whatever the sign.
                roundUp = text[i] >= '5';
            }
        }
        // Pads a short fraction to seven places: ".5" gives 5000000, half a degree.
        for (; decimals < 7; ++decimals) {
            fraction *= 10;
        }
        // A carry may make fraction 10000000, which simply adds one whole degree below: 0.99999999
        // becomes 10000000, one degree.
        fraction += roundUp ? 1 : 0;
    }
    // A text with no digits on either side of the point ("", "+", ".") or with anything left over
    // ("1e3", "4,5") is no number.
    if (digits == 0 || i != text.size()) {
        return DegreesReading::NoNumber;
    }
    const std::int64_t magnitude = degrees * Scale + fraction;
    // Checked on the rounded magnitude, so 90.00000004 is exactly 90° and valid, while 90.00000005
    // rounds past the limit.
    if (tooLarge || magnitude > limit * Scale) {
        return DegreesReading::OutOfRange;
    }
    // With the limits used here (at most 180) the magnitude stays within 1800000000, below the
    // int32 maximum, so the cast is exact.
    value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    return DegreesReading::Valid;
}

bool ReadCoordinates(std::optional<std::string_view> latitudeText,
                     std::optional<std::string_view> longitudeText, std::int32_t& latitude,
                     std::int32_t& longitude, std::string& why) {
    if (!latitudeText && !longitudeText) {
        why = "keine Koordinaten";
        return false;
    }
    // When exactly one text is missing, the message names the missing one.
    if (!latitudeText || !longitudeText) {
        why = latitudeText ? "keine Länge" : "keine Breite";
        return false;
    }
    if (const DegreesReading reading = ReadDegrees(*latitudeText, 90, latitude);
        reading != DegreesReading::Valid) {
        why = Why(reading, *latitudeText, "Breite", "90");
        return false;
    }
    if (const DegreesReading reading = ReadDegrees(*longitudeText, 180, longitude);
        reading != DegreesReading::Valid) {
        why = Why(reading, *longitudeText, "Länge", "180");
        return false;
    }
    return true;
}

} // namespace kalmo
