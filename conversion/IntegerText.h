#pragma once

#include <cstdint>
#include <string_view>

namespace kalmo {

// Decides whether S is an integer text as the route planner writes coordinates: leading blanks, one optional
// sign, then decimal digits within the signed 32-bit range, or hexadecimal digits ("$", "x", "X", "0x", "0X")
// fitting into 32 bits and read as two's complement. Nothing may follow the last digit.
bool IsInteger(std::string_view s);

// Reads S by the same grammar. Returns false, and leaves value alone, exactly when IsInteger(s) is false.
bool ParseIntegerText(std::string_view s, std::int32_t& value);

// The same grammar read a byte at a time, holding nothing of the text: for a text that arrives in parts, or
// that may be of any length (leading blanks and zeros are free).
class IntegerTextReader {
public:
    void Feed(char c);
    void Feed(std::string_view text) {
        for (const char c : text) {
            Feed(c);
        }
    }
    // Whether the text fed so far is an integer text, and if so its value.
    bool Value(std::int32_t& value) const;

private:
    enum class Stage { Blanks, Sign, Zero, HexStart, Hex, Decimal, Invalid };

    Stage m_stage = Stage::Blanks;
    bool m_negative = false;
    std::uint64_t m_magnitude = 0; // decimal: the digits' value; hexadecimal: the bits
    int m_hexDigits = 0;           // significant hexadecimal digits
};

} // namespace kalmo
