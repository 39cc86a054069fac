#include "platform/WideText.h"

#include "platform/Utf8.h"

#include <cwchar>

namespace kalmo {

bool ToDevicePath(std::string_view text, DevicePathBuffer& buffer) {
    buffer.fill(0);
    std::size_t used = 0;
    if (!utf8::ToUtf16Lenient(text, buffer.data(), buffer.size() - 1, used)) {
        buffer.fill(0);
        return false;
    }
    return true;
}

std::string FromUtf16(const char16_t* units, std::size_t maxUnits) {
    return utf8::FromUtf16(units, maxUnits);
}

std::string Utf8ToNarrow(std::string_view text, char) {
    return std::string(text);
}

std::string NarrowToUtf8(std::string_view text) {
    // A name that is UTF-8 is taken as such whatever the locale says: under LC_ALL=C (cron, services, env -i)
    // "Köln" would otherwise become "K\uFFFD\uFFFDln".
    if (utf8::IsWellFormed(text)) {
        return std::string(text);
    }
    std::string utf8;
    std::mbstate_t state{};
    for (std::size_t pos = 0; pos < text.size();) {
        wchar_t c = 0;
        const std::size_t used = std::mbrtowc(&c, text.data() + pos, text.size() - pos, &state);
        if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) {
            utf8::Append(utf8, 0xFFFD);
            state = std::mbstate_t{};
            ++pos;
            continue;
        }
        utf8::Append(utf8, static_cast<char32_t>(c));
        pos += used == 0 ? 1 : used;
    }
    return utf8;
}

} // namespace kalmo
