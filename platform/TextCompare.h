#pragma once

#include <string>
#include <string_view>

namespace kalmo {

// Case-insensitive comparison of narrow texts under the locale in effect for the calling thread (the user's,
// once the program has called setlocale(LC_ALL, "")): the text is decoded in the locale's narrow encoding
// (UTF-8 here) and every character is folded. Bytes that are not valid in the encoding stay as they are and
// compare as themselves.

// The folded form: two texts are the same text exactly when their folded forms are equal, so the folded form
// can serve as a hash key.
std::string FoldCase(std::string_view text);

// FoldCase(a) == FoldCase(b).
bool SameText(std::string_view a, std::string_view b);

} // namespace kalmo
