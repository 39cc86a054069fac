#pragma once

// The program's one UTF-8 coder: decoding and encoding, the lenient conversions to and from UTF-16 that file
// names on the handheld take, and strict ones for texts that must be well-formed (the stand-in's file
// names). Shared by the implementations of the layer, the conversion engine and the stand-in.

#include <cstddef>
#include <string>
#include <string_view>

namespace kalmo::utf8 {

inline bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// How many bytes the sequence that begins with lead takes, as its lead says (1 for ASCII and for a byte that
// begins no sequence).
inline std::size_t SequenceLength(unsigned char lead) {
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// Decodes one well-formed UTF-8 sequence at the front of text (which is not empty); 0 when there is none
// (then the caller takes the first byte on its own).
inline std::size_t Decode(std::string_view text, char32_t& codePoint) {
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1Fu;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0Fu;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07u;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (!IsContinuation(byte)) {
            return 0;
        }
        value = (value << 6) | (byte & 0x3Fu);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if (value < minimum || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) {
        return 0;
    }
    codePoint = value;
    return length;
}

// Whether the whole text is well-formed UTF-8.
inline bool IsWellFormed(std::string_view text) {
    while (!text.empty()) {
        if (static_cast<unsigned char>(text[0]) < 0x80) {
            text.remove_prefix(1);
            continue;
        }
        char32_t codePoint = 0;
        const std::size_t length = Decode(text, codePoint);
        if (length == 0) {
            return false;
        }
        text.remove_prefix(length);
    }
    return true;
}

inline void Append(std::string& out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

// Appends a character as UTF-16 to a string of 16-bit units (std::u16string, or Windows' std::wstring).
template <typename Units> void AppendUtf16(Units& out, char32_t codePoint) {
    using Unit = typename Units::value_type;
    if (codePoint < 0x10000) {
        out.push_back(static_cast<Unit>(codePoint));
    } else {
        out.push_back(static_cast<Unit>(0xD800 + ((codePoint - 0x10000) >> 10)));
        out.push_back(static_cast<Unit>(0xDC00 + ((codePoint - 0x10000) & 0x3FF)));
    }
}

// Well-formed UTF-8 as UTF-16; false when the text is not well-formed.
inline bool ToUtf16Strict(std::string_view text, std::u16string& out) {
    out.clear();
    while (!text.empty()) {
        char32_t codePoint = 0;
        const std::size_t length = Decode(text, codePoint);
        if (length == 0) {
            return false;
        }
        AppendUtf16(out, codePoint);
        text.remove_prefix(length);
    }
    return true;
}

// Well-formed UTF-16 as UTF-8; false at a lone surrogate.
inline bool FromUtf16Strict(std::u16string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t value = text[i];
        if (value >= 0xD800 && value <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) {
                return false;
            }
            value = 0x10000 + ((value - 0xD800) << 10) + (text[++i] - 0xDC00u);
        } else if (value >= 0xDC00 && value <= 0xDFFF) {
            return false;
        }
        Append(out, value);
    }
    return true;
}

// Text as UTF-16 the way a device path takes it: each well-formed sequence as its character, any other byte
// as the Latin-1 character of that value. False when the result would pass capacity units or the text holds a
// zero; what was written before stays in out (the caller clears it).
template <typename Unit>
bool ToUtf16Lenient(std::string_view text, Unit* out, std::size_t capacity, std::size_t& used) {
    used = 0;
    while (!text.empty()) {
        char32_t codePoint = 0;
        std::size_t length = Decode(text, codePoint);
        if (length == 0) {
            codePoint = static_cast<unsigned char>(text[0]);
            length = 1;
        }
        text.remove_prefix(length);
        const std::size_t units = codePoint < 0x10000 ? 1 : 2;
        if (codePoint == 0 || used + units > capacity) {
            return false;
        }
        if (units == 1) {
            out[used++] = static_cast<Unit>(codePoint);
        } else {
            const char32_t offset = codePoint - 0x10000;
            out[used++] = static_cast<Unit>(0xD800 + (offset >> 10));
            out[used++] = static_cast<Unit>(0xDC00 + (offset & 0x3FF));
        }
    }
    return true;
}

// UTF-16 up to the first zero unit, at most maxUnits units, as UTF-8. A lone surrogate becomes U+FFFD.
template <typename Unit> std::string FromUtf16(const Unit* units, std::size_t maxUnits) {
    std::string out;
    std::size_t i = 0;
    while (i < maxUnits && units[i] != 0) {
        const auto unit = static_cast<char32_t>(units[i++]);
        char32_t codePoint = unit;
        if (unit >= 0xD800 && unit <= 0xDBFF && i < maxUnits && units[i] >= 0xDC00 && units[i] <= 0xDFFF) {
            codePoint = 0x10000 + ((unit - 0xD800) << 10) + (static_cast<char32_t>(units[i++]) - 0xDC00u);
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            codePoint = 0xFFFD;
        }
        Append(out, codePoint);
    }
    return out;
}

} // namespace kalmo::utf8
