#pragma once

#include <string>
#include <string_view>

namespace kalmo {

// Case-insensitive comparison of narrow texts. On Linux a text that is well-formed UTF-8 is folded by
// Unicode's rules whatever the locale; any other text is decoded in the narrow encoding of the locale in
// effect for the calling thread (the user's, once the program has called setlocale(LC_ALL, "")) and folded by
// its rules. On Windows the text is in the ANSI code page and folded as the system compares names. Bytes that
// are not valid in the encoding stay as they are and compare as themselves.

// The folded form: two texts are the same text exactly when their folded forms are equal, so the folded form
// can serve as a hash key.
std::string FoldCase(std::string_view text);

// FoldCase(a) == FoldCase(b).
bool SameText(std::string_view a, std::string_view b);

} // namespace kalmo
