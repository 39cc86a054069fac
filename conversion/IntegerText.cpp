#include "conversion/IntegerText.h"

namespace kalmo {
namespace {

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool ParseHex(std::string_view digits, bool negative, std::int32_t& value) {
    if (digits.empty()) {
        return false;
    }
    std::uint64_t magnitude = 0;
    for (char c : digits) {
        const int digit = HexDigitValue(c);
        if (digit < 0) {
            return false;
        }
        magnitude = magnitude * 16 + static_cast<unsigned>(digit);
        // Leading zeros are free; only significant digits count towards the 32 bits.
        if (magnitude > 0xFFFFFFFFu) {
            return false;
        }
    }
    auto bits = static_cast<std::uint32_t>(magnitude);
    if (negative) {
        bits = 0u - bits;
    }
    value = static_cast<std::int32_t>(bits);
    return true;
}

bool ParseDecimal(std::string_view digits, bool negative, std::int32_t& value) {
    if (digits.empty()) {
        return false;
    }
    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    std::uint64_t magnitude = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return false;
        }
        magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
        if (magnitude > limit) {
            return false;
        }
    }
    value = negative ? static_cast<std::int32_t>(0 - static_cast<std::int64_t>(magnitude))
                     : static_cast<std::int32_t>(magnitude);
    return true;
}

} // namespace

bool ParseIntegerText(std::string_view s, std::int32_t& value) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') {
        ++i;
    }
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    if (i == s.size()) {
        return false;
    }
    const char lead = s[i];
    if (lead == '$' || lead == 'x' || lead == 'X') {
        return ParseHex(s.substr(i + 1), negative, value);
    }
    if (lead == '0' && i + 1 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        return ParseHex(s.substr(i + 2), negative, value);
    }
    return ParseDecimal(s.substr(i), negative, value);
}

bool IsInteger(std::string_view s) {
    std::int32_t ignored = 0;
    return ParseIntegerText(s, ignored);
}

} // namespace kalmo
