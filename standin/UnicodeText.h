#pragma once

#include <string>
#include <string_view>

namespace kalmo::standin {

// Strict conversions between the host's file names (UTF-8) and the handheld's (UTF-16): text that is not
// well-formed on either side names no file at all, so it is refused rather than repaired.
bool Utf8ToUtf16(std::string_view text, std::u16string& out);
bool Utf16ToUtf8(std::u16string_view text, std::string& out);

// The handheld's file system ignores letter case: ASCII and Latin-1 letters compare folded to lower case.
std::u16string FoldCase(std::u16string_view text);

// Matches a name against a search pattern with "*" and "?" (case already folded on both sides); "*.*" matches
// every name, with or without a dot, as on the handheld.
bool MatchesPattern(std::u16string_view name, std::u16string_view pattern);

} // namespace kalmo::standin
