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

// Leading zeros are free: only the digits after them count towards the limit of the form.
std::string_view WithoutLeadingZeros(std::string_view digits) {
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? digits.substr(digits.size() - 1) : digits.substr(first);
}

bool ParseHex(std::string_view digits, bool negative, std::int32_t& value) {
    if (digits.empty()) {
        return false;
    }
    digits = WithoutLeadingZeros(digits);
    if (digits.size() > 8) {
        return false; // too many significant digits, or not hexadecimal at all: either way no integer
    }
    std::uint32_t bits = 0;
    for (const char c : digits) {
        const int digit = HexDigitValue(c);
        if (digit < 0) {
            return false;
        }
        bits = bits * 16 + static_cast<unsigned>(digit);
    }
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
    digits = WithoutLeadingZeros(digits);
    if (digits.size() > 10) {
        return false; // beyond the 32-bit range, or not decimal at all
    }
    std::uint64_t magnitude = 0;
    for (const char c : digits) {
        const auto digit = static_cast<unsigned>(c - '0');
        if (digit > 9) {
            return false;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (magnitude > (negative ? 2147483648u : 2147483647u)) {
        return false;
    }
    value = static_cast<std::int32_t>(negative ? 0 - static_cast<std::int64_t>(magnitude)
                                               : static_cast<std::int64_t>(magnitude));
    return true;
}

} // namespace

bool ParseIntegerText(std::string_view s, std::int32_t& value) {
    // Nearly every value in a route list is a plain run of up to nine decimal digits, which cannot overflow.
    if (!s.empty() && s.size() <= 9) {
        std::int32_t plain = 0;
        std::size_t i = 0;
        for (; i < s.size(); ++i) {
            const auto digit = static_cast<unsigned>(s[i] - '0');
            if (digit > 9) {
                break;
            }
            plain = plain * 10 + static_cast<std::int32_t>(digit);
        }
        if (i == s.size()) {
            value = plain;
            return true;
        }
    }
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
