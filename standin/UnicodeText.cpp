/*
 * Case folding and search-pattern matching for device file names. FoldCase lowers ASCII and
 * Latin-1 capitals by adding 0x20, and MatchesPattern expects both sides already folded.
 */
#include "standin/UnicodeText.h"

namespace kalmo::standin {

std::u16string FoldCase(std::u16string_view text) {
    std::u16string folded(text);
    for (char16_t& unit : folded) {
        if ((unit >= u'A' && unit <= u'Z') || (unit >= 0xC0 && unit <= 0xDE && unit != 0xD7)) {
            unit = static_cast<char16_t>(unit + 0x20);
        }
    }
    return folded;
}

bool MatchesPattern(std::u16string_view name, std::u16string_view pattern) {
    if (pattern == u"*.*") {
        return true;
    }
    // Greedy match with one step of backtracking to the last "*": linear enough for file names.
    std::size_t n = 0;
    std::size_t p = 0;
    std::size_t starP = std::u16string_view::npos;
    std::size_t starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            // Remembers the star and where the name stood; on a later mismatch, the star absorbs
            // one more unit. With "ab.txt" against "*.txt", the name retries from 'a', then 'b',
            // then '.', where the rest matches.
            starP = p++;
            starN = n;
        } else if (starP != std::u16string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') {
        ++p;
    }
    return p == pattern.size();
}

} // namespace kalmo::standin
