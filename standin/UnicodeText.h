#pragma once

#include <string>
#include <string_view>

namespace kalmo::standin {

// The handheld's file system ignores letter case: ASCII and Latin-1 letters compare folded to lower case.
std::u16string FoldCase(std::u16string_view text);

// Matches a name against a search pattern with "*" and "?" (case already folded on both sides); "*.*" matches
// every name, with or without a dot, as on the handheld.
bool MatchesPattern(std::u16string_view name, std::u16string_view pattern);

} // namespace kalmo::standin
