#include "platform/TextCompare.h"

#include <climits>
#include <cwchar>
#include <cwctype>

namespace kalmo {

namespace {

// Simple case folding: upper then lower, so that characters whose small forms differ but whose capitals agree
// (the Greek final and medial sigma, the long s) fold alike.
wchar_t FoldChar(wchar_t c) {
    return static_cast<wchar_t>(std::towlower(std::towupper(static_cast<wint_t>(c))));
}

} // namespace

std::string FoldCase(std::string_view text) {
    std::string folded;
    folded.reserve(text.size());
    std::mbstate_t state{};
    std::size_t pos = 0;
    while (pos < text.size()) {
        wchar_t c = 0;
        const std::size_t used = std::mbrtowc(&c, text.data() + pos, text.size() - pos, &state);
        if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) {
            // Not valid (or cut off at the end) in this encoding: the byte stands for itself, and decoding
            // starts afresh at the next one.
            folded.push_back(text[pos]);
            state = std::mbstate_t{};
            ++pos;
            continue;
        }
        const std::size_t length = used == 0 ? 1 : used; // a zero byte is a character of its own
        char encoded[MB_LEN_MAX];
        std::mbstate_t out{};
        const std::size_t written = std::wcrtomb(encoded, FoldChar(c), &out);
        if (written == static_cast<std::size_t>(-1)) {
            folded.append(text.substr(pos, length));
        } else {
            folded.append(encoded, written);
        }
        pos += length;
    }
    return folded;
}

bool SameText(std::string_view a, std::string_view b) {
    if (a == b) {
        return true;
    }
    return FoldCase(a) == FoldCase(b);
}

} // namespace kalmo
