#include "platform/NameOrder.h"

#include "platform/Utf8.h"

#include <cwchar>
#include <wctype.h>

namespace kalmo {
namespace {

// Letter case left out by Unicode's rules, whatever the locale: C.UTF-8 is part of every glibc system.
locale_t CaseRules() {
    static const locale_t rules = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    return rules;
}

// A locale of its own for the collation alone: the process's locale (setlocale) is shared with every thread
// and is not this one's to change. A locale the system lacks gives Unicode's order of the characters.
locale_t OpenCollation(const std::string& name) {
    for (const char* candidate : {name.c_str(), "C.UTF-8", "C"}) {
        if (const locale_t collation = ::newlocale(LC_COLLATE_MASK, candidate, locale_t{});
            collation != locale_t{}) {
            return collation;
        }
    }
    return locale_t{};
}

} // namespace

NameOrder::NameOrder() : NameOrder(std::string()) {}

NameOrder::NameOrder(const std::string& locale) : m_collation(OpenCollation(locale)) {
    m_zeroWeights = EncodedWeights(L"0", true);
}

NameOrder::~NameOrder() {
    if (m_collation != locale_t{}) {
        ::freelocale(m_collation);
    }
}

std::wstring NameOrder::Characters(std::string_view name) const {
    std::wstring text;
    text.reserve(name.size());
    while (!name.empty()) {
        char32_t character = 0;
        std::size_t length = utf8::Decode(name, character);
        if (length == 0) {
            // Not UTF-8: most likely a name from the old single-byte code page, whose letters Latin-1 has.
            character = static_cast<unsigned char>(name[0]);
            length = 1;
        }
        text.push_back(static_cast<wchar_t>(character));
        name.remove_prefix(length);
    }
    return text;
}

std::u32string NameOrder::Weights(std::wstring_view text, bool ignoreCase) const {
    std::wstring source(text);
    if (const locale_t rules = CaseRules(); ignoreCase && rules != locale_t{}) {
        // Upper then lower, so that letters whose small forms differ but whose capitals agree fold alike.
        for (wchar_t& c : source) {
            c = static_cast<wchar_t>(::towlower_l(::towupper_l(static_cast<wint_t>(c), rules), rules));
        }
    }
    std::wstring weights;
    if (m_collation != locale_t{}) {
        // Room for the weights of every level of each character, as a rich locale gives them, so that one
        // call mostly does.
        weights.resize(source.size() * 8 + 16);
        for (;;) {
            const std::size_t needed =
                ::wcsxfrm_l(weights.data(), source.c_str(), weights.size(), m_collation);
            if (needed == static_cast<std::size_t>(-1)) {
                weights = source; // no weights to be had: the characters' own order
                break;
            }
            if (needed < weights.size()) {
                weights.resize(needed);
                break;
            }
            weights.resize(needed + 1);
        }
    } else {
        weights = source;
    }
    return std::u32string(weights.begin(), weights.end());
}

} // namespace kalmo
