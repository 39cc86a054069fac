/*
 * Integer texts are read either by a fast path for short runs of plain decimal digits or by
 * IntegerTextReader, a state machine fed one byte at a time. The reader moves through blanks,
 * sign, a leading zero, hexadecimal or decimal digits, and an invalid stage it never leaves. Value
 * decides at the end from the stage reached. ParseIntegerText falls back to the reader for
 * anything the fast path cannot take, and IsInteger keeps only the verdict.
 */
#include "conversion/IntegerText.h"

namespace kalmo {
namespace {

// Returns -1 for any byte that is no hexadecimal digit.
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

} // namespace

bool ParseIntegerText(std::string_view s, std::int32_t& value) {
    // Nearly every value in a route list is a plain run of up to nine decimal digits, which cannot overflow.
    if (!s.empty() && s.size() <= 9) {
        std::int32_t plain = 0;
        std::size_t i = 0;
        for (; i < s.size(); ++i) {
            // Bytes below '0' wrap to large unsigned values, so one comparison rejects both sides
            // of the digit range.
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
    IntegerTextReader reader;
    reader.Feed(s);
    return reader.Value(value);
}

void IntegerTextReader::Feed(char c) {
    const int hex = HexDigitValue(c);
    const bool digit = c >= '0' && c <= '9';
    switch (m_stage) {
    case Stage::Blanks:
    case Stage::Sign:
        // Blanks are allowed only before the sign: "- 5" is invalid.
        if (c == ' ' && m_stage == Stage::Blanks) {
            return;
        }
        if ((c == '+' || c == '-') && m_stage == Stage::Blanks) {
            m_negative = c == '-';
            m_stage = Stage::Sign;
        } else if (c == '$' || c == 'x' || c == 'X') {
            m_stage = Stage::HexStart;
        } else if (c == '0') {
            m_stage = Stage::Zero;
        } else if (digit) {
            m_stage = Stage::Decimal;
            m_magnitude = static_cast<std::uint64_t>(c - '0');
        } else {
            m_stage = Stage::Invalid;
        }
        return;
    case Stage::Zero:
        // "0x" opens the hexadecimal form; more digits are a decimal number with a leading zero.
        if (c == 'x' || c == 'X') {
            m_stage = Stage::HexStart;
        } else if (digit) {
            m_stage = Stage::Decimal;
            m_magnitude = static_cast<std::uint64_t>(c - '0');
        } else {
            m_stage = Stage::Invalid;
        }
        return;
    case Stage::HexStart:
    case Stage::Hex:
        if (hex < 0) {
            m_stage = Stage::Invalid;
            return;
        }
        m_stage = Stage::Hex;
        // Leading zeros are free: only the digits after them count towards the eight that fit.
        if (m_hexDigits > 0 || hex != 0) {
            if (++m_hexDigits > 8) {
                m_stage = Stage::Invalid;
                return;
            }
            m_magnitude = m_magnitude * 16 + static_cast<unsigned>(hex);
        }
        return;
    case Stage::Decimal:
        if (!digit) {
            m_stage = Stage::Invalid;
            return;
        }
        // Before this digit the magnitude is at most 2147483648, so the product stays far within
        // 64 bits.
        m_magnitude = m_magnitude * 10 + static_cast<std::uint64_t>(c - '0');
        // 2147483648 itself stays valid because "-2147483648" is in range; Value refuses it
        // without the sign.
        if (m_magnitude > 2147483648u) {
            m_stage = Stage::Invalid; // beyond the 32-bit range, whatever follows
        }
        return;
    case Stage::Invalid:
        return;
    }
}

bool IntegerTextReader::Value(std::int32_t& value) const {
    switch (m_stage) {
    // A lone "0", also after a sign, is zero.
    case Stage::Zero:
        value = 0;
        return true;
    case Stage::Hex: {
        // The bits are taken as they stand: "xFFFFFFFF" gives -1, and a minus negates in unsigned
        // arithmetic, so "-x80000000" gives the smallest int32.
        auto bits = static_cast<std::uint32_t>(m_magnitude);
        if (m_negative) {
            bits = 0u - bits;
        }
        value = static_cast<std::int32_t>(bits);
        return true;
    }
    case Stage::Decimal:
        if (m_magnitude > (m_negative ? 2147483648u : 2147483647u)) {
            return false;
        }
        // The negation is done in 64 bits, where 2147483648 can be held.
        value = static_cast<std::int32_t>(m_negative ? 0 - static_cast<std::int64_t>(m_magnitude)
                                                     : static_cast<std::int64_t>(m_magnitude));
        return true;
    // Empty text, blanks alone, a lone sign or a bare prefix are no integers.
    case Stage::Blanks:
    case Stage::Sign:
    case Stage::HexStart:
    case Stage::Invalid:
        break;
    }
    return false;
}

bool IsInteger(std::string_view s) {
    std::int32_t ignored = 0;
    return ParseIntegerText(s, ignored);
}

} // namespace kalmo
