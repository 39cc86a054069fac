#include "platform/NameOrder.h"

#include "platform/Utf8.h"
#include "platform/WideText.h"

#include <windows.h>

namespace kalmo {

NameOrder::NameOrder() : NameOrder(std::string()) {}

NameOrder::NameOrder(const std::string& locale) : m_locale(locale.begin(), locale.end()) {
    // A name the system does not know: the user's order.
    if (!m_locale.empty() && !::IsValidLocaleName(m_locale.c_str())) {
        m_locale.clear();
    }
    m_zeroWeights = EncodedWeights(L"0", true);
}

NameOrder::~NameOrder() = default;

std::wstring NameOrder::Characters(std::string_view name) const {
    std::wstring text;
    if (NarrowToWide(name, text)) {
        return text;
    }
    text.clear();
    if (::GetACP() == CP_UTF8) {
        // A byte that is not UTF-8 counts as its Latin-1 letter, as on Linux.
        while (!name.empty()) {
            char32_t character = 0;
            std::size_t length = utf8::Decode(name, character);
            if (length == 0) {
                character = static_cast<unsigned char>(name[0]);
                length = 1;
            }
            utf8::AppendUtf16(text, character);
            name.remove_prefix(length);
        }
        return text;
    }
    // A byte the code page does not define: the system's stand-in character.
    const int size = static_cast<int>(name.size());
    const int units = ::MultiByteToWideChar(CP_ACP, 0, name.data(), size, nullptr, 0);
    if (units > 0) {
        text.resize(static_cast<std::size_t>(units));
        ::MultiByteToWideChar(CP_ACP, 0, name.data(), size, text.data(), units);
    }
    return text;
}

std::u32string NameOrder::Weights(std::wstring_view text, bool ignoreCase) const {
    const wchar_t* locale = m_locale.empty() ? LOCALE_NAME_USER_DEFAULT : m_locale.c_str();
    // The key CompareStringEx compares by, with the case left out as Explorer leaves it out.
    const DWORD flags = LCMAP_SORTKEY | (ignoreCase ? LINGUISTIC_IGNORECASE : 0);
    const int size = static_cast<int>(text.size());
    const int bytes = ::LCMapStringEx(locale, flags, text.data(), size, nullptr, 0, nullptr, nullptr, 0);
    if (bytes <= 0) {
        return std::u32string(text.begin(), text.end()); // no key to be had: the characters' own order
    }
    std::string key(static_cast<std::size_t>(bytes), '\0');
    // With LCMAP_SORTKEY the output is bytes, passed through the wide pointer.
    ::LCMapStringEx(locale, flags, text.data(), size, reinterpret_cast<LPWSTR>(key.data()), bytes, nullptr,
                    nullptr, 0);
    std::u32string weights;
    weights.reserve(key.size());
    for (const char byte : key) {
        if (byte == '\0') {
            break; // the key's end
        }
        weights.push_back(static_cast<unsigned char>(byte));
    }
    return weights;
}

} // namespace kalmo
