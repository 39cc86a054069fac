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

} // namespace kalmo
