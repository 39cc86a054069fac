/*
 * Maps the names of three single-byte codes to an enum value and turns bytes of those codes into
 * UTF-8, one character per byte. SingleByteCodeNamed looks a name up in a fixed alias list without
 * regard to letter case. AppendAsUtf8 passes each byte through CharacterOf and then through
 * utf8::Append.
 */
#include "conversion/SingleByteCode.h"

#include "platform/Utf8.h"

#include <array>

namespace kalmo {
namespace {

// Windows-1252's characters for the bytes 0x80 to 0x9F; the unassigned five stand for themselves.
constexpr char16_t Windows1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                          0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Pairs one accepted spelling, written in lower case, with its code; several spellings share a
// code.
struct Alias {
    std::string_view name;
    SingleByteCode code;
};
constexpr std::array<Alias, 10> Aliases = {{
    {"windows-1252", SingleByteCode::Windows1252},
    {"cp1252", SingleByteCode::Windows1252},
    {"x-cp1252", SingleByteCode::Windows1252},
    {"iso-8859-15", SingleByteCode::Latin9},
    {"iso8859-15", SingleByteCode::Latin9},
    {"latin-9", SingleByteCode::Latin9},
    {"latin9", SingleByteCode::Latin9},
    {"iso8859-1", SingleByteCode::Latin1},
    {"latin-1", SingleByteCode::Latin1},
    {"latin1", SingleByteCode::Latin1},
}};

// Only a is lowered, ASCII letter by ASCII letter, so b must already be lower case, as every entry
// of Aliases is; different sizes fail at once, so "latin1" never matches "latin-1".
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (x != b[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

// A linear search in which the first match wins: "CP1252" lowers to "cp1252" and gives
// Windows1252, and any name outside the list gives nullopt.
std::optional<SingleByteCode> SingleByteCodeNamed(std::string_view name) {
    for (const Alias& alias : Aliases) {
        if (EqualIgnoringCase(name, alias.name)) {
            return alias.code;
        }
    }
    return std::nullopt;
}

char32_t CharacterOf(SingleByteCode code, unsigned char byte) {
    switch (code) {
    case SingleByteCode::Windows1252:
        // Only 0x80 to 0x9F go through the table (byte 0x93 reads entry 0x13); every other byte is
        // its own code point.
        return byte >= 0x80 && byte < 0xA0 ? Windows1252High[byte - 0x80] : byte;
    case SingleByteCode::Latin9:
        // Latin-9 is Latin-1 with eight places changed, the euro sign among them.
        switch (byte) {
        case 0xA4:
            return 0x20AC;
        case 0xA6:
            return 0x0160;
        case 0xA8:
            return 0x0161;
        case 0xB4:
            return 0x017D;
        case 0xB8:
            return 0x017E;
        case 0xBC:
            return 0x0152;
        case 0xBD:
            return 0x0153;
        case 0xBE:
            return 0x0178;
        default:
            return byte;
        }
    // Latin-1 bytes are their own code points, as are the bytes Latin-9 leaves unchanged.
    case SingleByteCode::Latin1:
        break;
    }
    return byte;
}

// Each byte gives exactly one character, whose code point is below 0x10000, so out grows by one to
// three bytes per input byte.
void AppendAsUtf8(std::string& out, std::string_view bytes, SingleByteCode code) {
    for (const char c : bytes) {
        utf8::Append(out, CharacterOf(code, static_cast<unsigned char>(c)));
    }
}

} // namespace kalmo
