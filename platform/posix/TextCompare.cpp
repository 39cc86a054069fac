#include "platform/TextCompare.h"

#include "platform/Utf8.h"

#include <climits>
#include <cwchar>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

namespace kalmo {

namespace {

// Simple case folding: upper then lower, so that characters whose small forms differ but whose capitals agree
// (the Greek final and medial sigma, the long s) fold alike.
wchar_t FoldChar(wchar_t c) {
    return static_cast<wchar_t>(std::towlower(std::towupper(static_cast<wint_t>(c))));
}

// The case rules of Unicode, whatever the process's locale: C.UTF-8 is part of every glibc system.
locale_t Utf8Rules() {
    static const locale_t rules = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    return rules;
}

std::string FoldUtf8(std::string_view text, locale_t rules) {
    std::string folded;
    folded.reserve(text.size());
    while (!text.empty()) {
        char32_t c = 0;
        const std::size_t length = utf8::Decode(text, c);
        text.remove_prefix(length);
        const auto upper = ::towupper_l(static_cast<wint_t>(c), rules);
        utf8::Append(folded, static_cast<char32_t>(::towlower_l(upper, rules)));
    }
    return folded;
}

} // namespace

std::string FoldCase(std::string_view text) {
    // A text that is UTF-8 is folded by Unicode's rules (those of C.UTF-8) under any locale: under LC_ALL=C
    // "Köln.txt" and "KÖLN.txt" are one name on a card that ignores letter case all the same, and no locale's
    // own rule (Turkish I and i) makes two names one that a card keeps apart.
    if (const locale_t rules = Utf8Rules(); rules != locale_t{} && utf8::IsWellFormed(text)) {
        return FoldUtf8(text, rules);
    }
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
