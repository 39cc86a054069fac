#include "conversion/ItineraryText.h"

#include "platform/Utf8.h"

#include <array>

namespace kalmo {
namespace {

// The letters of Latin Extended-A (U+0100 to U+017F) as the plain letters nearest to them; "*" where
// Windows-1252 holds the letter itself (Œ, œ, Š, š, Ÿ, Ž, ž), "#" for the ligatures Ĳ and ĳ.
constexpr std::string_view LatinExtendedA =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi##JjKkk"
    "LlLlLlLlLlNnNnNnnNnOoOoOo**RrRrRrSsSsSs**TtTtTtUuUuUuUuUuUuWwYy*ZzZz**s";
static_assert(LatinExtendedA.size() == 0x80);

// Windows-1252's characters for the bytes 0x80 to 0x9F (0 where the byte is unassigned).
constexpr std::array<char32_t, 32> Cp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The byte of the character in Windows-1252, or 0 when it has none.
unsigned char Cp1252Byte(char32_t c) {
    if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF)) {
        return static_cast<unsigned char>(c);
    }
    for (std::size_t i = 0; i < Cp1252High.size(); ++i) {
        if (Cp1252High[i] == c && c != 0) {
            return static_cast<unsigned char>(0x80 + i);
        }
    }
    return 0;
}

// The nearest plain letters of a character Windows-1252 lacks, or "?".
std::string_view Nearest(char32_t c) {
    if (c >= 0x100 && c < 0x180) {
        const char letter = LatinExtendedA[c - 0x100];
        if (letter == '#') {
            return c == 0x132 ? "IJ" : "ij";
        }
        return LatinExtendedA.substr(c - 0x100, 1);
    }
    switch (c) {
    case 0x218: // Ș
        return "S";
    case 0x219:
        return "s";
    case 0x21A: // Ț
        return "T";
    case 0x21B:
        return "t";
    case 0x1CD: // Ǎ
        return "A";
    case 0x1CE:
        return "a";
    case 0x1CF: // Ǐ
        return "I";
    case 0x1D0:
        return "i";
    case 0x1D1: // Ǒ
        return "O";
    case 0x1D2:
        return "o";
    case 0x1D3: // Ǔ
        return "U";
    case 0x1D4:
        return "u";
    case 0x2010: // hyphens and the figure dash
    case 0x2011:
    case 0x2012:
    case 0x2212: // minus
        return "-";
    case 0x2032: // prime
        return "'";
    case 0x2033: // double prime
        return "\"";
    case 0x2044: // fraction slash
        return "/";
    case 0x2007: // spaces of other widths
    case 0x2009:
    case 0x200A:
    case 0x202F:
        return " ";
    default:
        return "?";
    }
}

bool IsCombiningMark(char32_t c) {
    return (c >= 0x300 && c < 0x370) || (c >= 0x1AB0 && c < 0x1B00) || (c >= 0x1DC0 && c < 0x1E00) ||
           (c >= 0x20D0 && c < 0x2100) || (c >= 0xFE20 && c < 0xFE30);
}

} // namespace

void AppendItineraryName(std::string& out, std::string_view name) {
    while (!name.empty()) {
        char32_t c = 0;
        const std::size_t length = utf8::Decode(name, c);
        if (length == 0) {
            // Not UTF-8 at all: no letter to be had.
            out.push_back('?');
            name.remove_prefix(1);
            continue;
        }
        name.remove_prefix(length);
        // "|" ends a field; control characters, line breaks among them, would break the line. A combining
        // mark goes with the letter before it, which already stands for both.
        if (c == '|' || c < 0x20 || (c >= 0x7F && c < 0xA0) || IsCombiningMark(c) || c == 0x2028 ||
            c == 0x2029 || c == 0x200B || c == 0x200D || c == 0xFEFF) {
            continue;
        }
        if (const unsigned char byte = Cp1252Byte(c); byte != 0) {
            out.push_back(static_cast<char>(byte));
        } else {
            out.append(Nearest(c));
        }
    }
}

std::int32_t ItineraryUnits(std::int32_t tenMillionths) {
    const std::int64_t value = tenMillionths;
    return static_cast<std::int32_t>(value >= 0 ? (value + 50) / 100 : -((-value + 50) / 100));
}

} // namespace kalmo
