#include "window/win32/ScreenText.h"

#include "platform/Utf8.h"

#include <windows.h>

namespace kalmo::win32 {
namespace {

void AppendAnsi(std::wstring& out, std::string_view run) {
    if (run.empty()) {
        return;
    }
    const int size = static_cast<int>(run.size());
    const int units = ::MultiByteToWideChar(CP_ACP, 0, run.data(), size, nullptr, 0);
    if (units <= 0) {
        return;
    }
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(units));
    ::MultiByteToWideChar(CP_ACP, 0, run.data(), size, out.data() + at, units);
}

void AppendCodePoint(std::wstring& out, char32_t codePoint) {
    if (codePoint >= 0x10000) {
        codePoint -= 0x10000;
        out.push_back(static_cast<wchar_t>(0xD800 + (codePoint >> 10)));
        out.push_back(static_cast<wchar_t>(0xDC00 + (codePoint & 0x3FF)));
    } else {
        out.push_back(static_cast<wchar_t>(codePoint));
    }
}

} // namespace

std::wstring ToScreenText(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    // Bytes that are no UTF-8 sequence of their own are decoded together, so that a double-byte code page
    // sees its pairs whole.
    std::size_t ansiStart = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        char32_t codePoint = 0;
        const std::size_t length =
            static_cast<unsigned char>(text[at]) < 0x80 ? 0 : utf8::Decode(text.substr(at), codePoint);
        if (length < 2) {
            ++at;
            continue;
        }
        AppendAnsi(out, text.substr(ansiStart, at - ansiStart));
        AppendCodePoint(out, codePoint);
        at += length;
        ansiStart = at;
    }
    AppendAnsi(out, text.substr(ansiStart));
    return out;
}

std::wstring ToSystemText(std::string_view text) {
    std::wstring out;
    AppendAnsi(out, text);
    return out;
}

std::optional<std::string> ToProgramText(std::wstring_view text) {
    if (text.empty()) {
        return std::string();
    }
    const int size = static_cast<int>(text.size());
    const bool utf8Code = ::GetACP() == CP_UTF8;
    // UTF-8 holds every character but takes no "default character used" question.
    const DWORD flags = utf8Code ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* const askDefault = utf8Code ? nullptr : &usedDefault;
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
