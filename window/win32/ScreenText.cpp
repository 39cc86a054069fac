/*
 * Converts between the program's narrow texts and the system's wide ones. Screen and system texts
 * go through the platform decoders, and ToProgramText gives nothing rather than substitute a
 * character.
 */
#include "window/win32/ScreenText.h"

#include "platform/ConsoleText.h"
#include "platform/Utf8.h"
#include "platform/WideText.h"

#include <windows.h>

namespace kalmo::win32 {

std::wstring ToScreenText(std::string_view text) {
    return MessageToUtf16(text);
}

std::wstring ToSystemText(std::string_view text) {
    return AnsiToUtf16(text);
}

std::optional<std::string> ToProgramText(std::wstring_view text) {
    // WideCharToMultiByte fails on a length of zero, so an empty text is answered here.
    if (text.empty()) {
        return std::string();
    }
    const int size = static_cast<int>(text.size());
    const bool utf8Code = ::GetACP() == CP_UTF8;
    // UTF-8 holds every character but takes no "default character used" question.
    const DWORD flags = utf8Code ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* const askDefault = utf8Code ? nullptr : &usedDefault;
    // The size is measured first. If the code page is not UTF-8, a character that maps only to a
    // best fit or the default character gives nothing. Under UTF-8, WC_ERR_INVALID_CHARS makes a
    // lone surrogate fail the measurement.
    const int bytes =
        ::WideCharToMultiByte(CP_ACP, flags, text.data(), size, nullptr, 0, nullptr, askDefault);
    if (bytes <= 0 || usedDefault) {
        return std::nullopt;
    }
    std::string narrow(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_ACP, flags, text.data(), size, narrow.data(), bytes, nullptr, nullptr);
    return narrow;
}

std::string ToUtf8(std::wstring_view text) {
    return utf8::FromUtf16(text.data(), text.size());
}

} // namespace kalmo::win32
