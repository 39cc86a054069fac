/*
 * Compares names byte by byte after raising only a to z to capitals, so every other byte must
 * match exactly.
 */
#include "platform/FileSearch.h"

namespace kalmo {

char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameAsciiLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) {
            return false;
        }
    }
    return true;
}

bool HasExtension(std::string_view name, std::string_view extension) {
    if (name.size() < extension.size()) {
        return false;
    }
    // An empty extension matches any name; "ROUTE.ITN" with ".itn" compares its last four bytes,
    // ".ITN", against ".ITN".
    const std::string_view tail = name.substr(name.size() - extension.size());
    for (std::size_t i = 0; i < tail.size(); ++i) {
        if (AsciiUpper(tail[i]) != AsciiUpper(extension[i])) {
            return false;
        }
    }
    return true;
}

} // namespace kalmo
