#pragma once

#include "platform/Utf8.h"
#include "platform/WideText.h"

#include <optional>
#include <string>
#include <string_view>
#ifdef _WIN32
#include <windows.h>
#endif

namespace kalmo::test {

// Whether the program's narrow encoding is UTF-8: the locale's elsewhere (these tests fix C.UTF-8), the ANSI
// code page on Windows, where Wine gives 1252 under C.UTF-8 and a program cannot choose it.
inline bool NarrowIsUtf8() {
#ifdef _WIN32
    return ::GetACP() == CP_UTF8;
#else
    return true;
#endif
}

// The text written in UTF-8 as the program's narrow encoding has it; nothing when it is not UTF-8 throughout
// or the encoding lacks one of its characters.
inline std::optional<std::string> Narrow(std::string_view utf8Text) {
    if (NarrowIsUtf8()) {
        return std::string(utf8Text);
    }
    std::u16string wide;
    while (!utf8Text.empty()) {
        char32_t codePoint = 0;
        const std::size_t length = utf8::Decode(utf8Text, codePoint);
        if (length == 0 || codePoint >= 0x10000) {
            return std::nullopt;
        }
        wide.push_back(static_cast<char16_t>(codePoint));
        utf8Text.remove_prefix(length);
    }
    std::string narrow = FromUtf16(wide.c_str(), wide.size());
    DevicePathBuffer back;
    if (!ToDevicePath(narrow, back) || std::u16string(back.data()) != wide) {
        return std::nullopt;
    }
    return narrow;
}

} // namespace kalmo::test
