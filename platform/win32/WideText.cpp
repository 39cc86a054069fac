/*
 * Converts text between the program's narrow form, in the ANSI code page, and UTF-16. Each
 * function checks whether that code page is UTF-8. It then uses either the shared utf8 helpers or
 * the system's MultiByteToWideChar and WideCharToMultiByte, asking first for the size and then
 * converting. The strict conversions return false when a byte or character cannot be carried over
 * exactly. The lenient ones put a replacement in its place.
 */
#include "platform/WideText.h"

#include "platform/Utf8.h"

#include <algorithm>
#include <cstring>
#include <windows.h>

namespace kalmo {

bool ToDevicePath(std::string_view text, DevicePathBuffer& buffer) {
    buffer.fill(0);
    // The last element stays zero, so the buffer always ends as a terminated string.
    const std::size_t capacity = buffer.size() - 1;
    bool converted = false;
    if (::GetACP() == CP_UTF8) {
        // The system would turn each stray byte into U+FFFD; the old single-byte names keep their letters.
        std::size_t used = 0;
        converted = utf8::ToUtf16Lenient(text, buffer.data(), capacity, used);
    } else if (text.empty()) {
        // An empty text is an empty path, since the system call fails on a zero-length input.
        converted = true;
    } else if (std::memchr(text.data(), 0, text.size()) == nullptr && text.size() <= 4 * capacity) {
        // More than 260 units needed: the conversion fails for want of room.
        const int units =
            ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                  reinterpret_cast<LPWSTR>(buffer.data()), static_cast<int>(capacity));
        converted = units > 0;
    }
    // A failed conversion may have written part of the text, and clearing it leaves no cut name
    // behind.
    if (!converted) {
        buffer.fill(0);
    }
    return converted;
}

std::string FromUtf16(const char16_t* units, std::size_t maxUnits) {
    std::size_t count = 0;
    // Counting stops at the first zero or at maxUnits, so the input need not be terminated.
    while (count < maxUnits && units[count] != 0) {
        ++count;
    }
    // Zero units go to the UTF-8 helper, because the system reports a zero-length input as a
    // failure.
    if (::GetACP() == CP_UTF8 || count == 0) {
        return utf8::FromUtf16(units, count);
    }
    // Characters the code page lacks become its default character.
    const auto wide = reinterpret_cast<LPCWSTR>(units);
    const int size = static_cast<int>(count);
    const int bytes = ::WideCharToMultiByte(CP_ACP, 0, wide, size, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) {
        return {};
    }
    std::string narrow(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, wide, size, narrow.data(), bytes, nullptr, nullptr);
    return narrow;
}

std::string Utf8ToNarrow(std::string_view text, char substitute) {
    std::wstring wide;
    while (!text.empty()) {
        char32_t codePoint = 0xFFFD;
        const std::size_t length = utf8::Decode(text, codePoint);
        text.remove_prefix(length == 0 ? 1 : length);
        // Above the basic plane the code point becomes a surrogate pair: U+1F600 less 0x10000 is
        // 0xF600, which gives 0xD83D and 0xDE00.
        if (codePoint >= 0x10000) {
            codePoint -= 0x10000;
            wide.push_back(static_cast<wchar_t>(0xD800 + (codePoint >> 10)));
            wide.push_back(static_cast<wchar_t>(0xDC00 + (codePoint & 0x3FF)));
        } else {
            wide.push_back(static_cast<wchar_t>(codePoint));
        }
    }
    if (wide.empty()) {
        return {};
    }
    // No best fit: a character the code page lacks must not become another name's letter ("ő" as "o" could
    // name another file), it becomes the substitute.
    const char defaultChar[2] = {substitute, 0};
    const int size = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(),
                                           static_cast<int>(wide.size()), nullptr, 0, defaultChar, nullptr);
    // A failed size query gives an empty string.
    std::string narrow(static_cast<std::size_t>(std::max(size, 0)), '\0');
    ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                          narrow.data(), size, defaultChar, nullptr);
    return narrow;
}

std::string NarrowToUtf8(std::string_view text) {
    if (text.empty() || ::GetACP() == CP_UTF8) {
        std::string utf8;
        while (!text.empty()) {
            char32_t codePoint = 0xFFFD;
            const std::size_t length = utf8::Decode(text, codePoint);
            // Each byte that begins no well-formed sequence becomes one U+FFFD: "a", 0xFF, "b"
            // gives "a", U+FFFD, "b".
            utf8::Append(utf8, length == 0 ? 0xFFFD : codePoint);
            text.remove_prefix(length == 0 ? 1 : length);
        }
        return utf8;
    }
    const std::wstring wide = AnsiToUtf16(text);
    return utf8::FromUtf16(wide.data(), wide.size());
}

bool NarrowToWide(std::string_view text, std::wstring& wide) {
    wide.clear();
    if (text.empty()) {
        return true;
    }
    // A zero byte would end the name early, and the 2^30 limit keeps the length inside the int
    // range.
    if (std::memchr(text.data(), 0, text.size()) != nullptr || text.size() > 1u << 30) {
        return false;
    }
    const int size = static_cast<int>(text.size());
    // MB_ERR_INVALID_CHARS makes a byte sequence the code page does not define fail the call
    // instead of being replaced.
    const int units = ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (units <= 0) {
        return false;
    }
    wide.resize(static_cast<std::size_t>(units));
    ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), units);
    return true;
}

std::wstring AnsiToUtf16(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int units = ::MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    // A failure gives an empty result, the same as an empty input.
    if (units <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), units);
    return wide;
}

bool WideToNarrow(std::wstring_view wide, std::string& text) {
    text.clear();
    if (wide.empty()) {
        return true;
    }
    // Each unit needs at most 3 UTF-8 bytes, so 2^28 units need at most 3 * 2^28 bytes, which is
    // inside the int range.
    if (wide.size() > 1u << 28) {
        return false;
    }
    const int size = static_cast<int>(wide.size());
    // UTF-8 has every character, but refuses a lone surrogate; a single-byte code page must not put its
    // default character or a look-alike in place of one it lacks.
    const bool utf8 = ::GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* usedDefaultOut = utf8 ? nullptr : &usedDefault;
    const int bytes =
        ::WideCharToMultiByte(CP_ACP, flags, wide.data(), size, nullptr, 0, nullptr, usedDefaultOut);
    // usedDefault is set when some character had no place in the code page.
    if (bytes <= 0 || usedDefault) {
        return false;
    }
    text.resize(static_cast<std::size_t>(bytes));
    ::WideCharToMultiByte(CP_ACP, flags, wide.data(), size, text.data(), bytes, nullptr, usedDefaultOut);
    return true;
}

} // namespace kalmo
