/*
 * Converts the program's narrow text to UTF-16 and writes it to a console with WriteConsoleW; a
 * descriptor that is no console gets the bytes unchanged through WriteAll. MessageToUtf16 splits
 * the text into runs: each multi-byte UTF-8 sequence is decoded directly, and the bytes between
 * them go through the ANSI code page together. WriteText then sends the characters in pieces of at
 * most LargestConsoleWrite.
 */
#include "platform/ConsoleText.h"

#include "platform/FileIo.h"
#include "platform/SystemError.h"
#include "platform/Utf8.h"
#include "platform/WideText.h"

#include <algorithm>
#include <io.h>
#include <windows.h>

namespace kalmo {
namespace {

// Older consoles take only so much in one call.
constexpr std::size_t LargestConsoleWrite = 8192;

void AppendAnsi(std::wstring& out, std::string_view run) {
    out += AnsiToUtf16(run);
}

HANDLE ConsoleOf(int fd) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) ? handle : nullptr;
}

} // namespace

std::wstring MessageToUtf16(std::string_view text) {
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
        // ASCII bytes are never decoded (length 0), and a length below 2 leaves the byte in the
        // pending ANSI run; "A\xC3\xA4" keeps "A" pending, decodes C3 A4 to U+00E4, and flushes
        // "A" first.
        if (length < 2) {
            ++at;
            continue;
        }
        AppendAnsi(out, text.substr(ansiStart, at - ansiStart));
        utf8::AppendUtf16(out, codePoint);
        at += length;
        ansiStart = at;
    }
    AppendAnsi(out, text.substr(ansiStart));
    return out;
}

bool IsConsole(int fd) {
    return ConsoleOf(fd) != nullptr;
}

bool WriteText(int fd, std::string_view text) {
    const HANDLE console = ConsoleOf(fd);
    if (console == nullptr) {
        return WriteAll(fd, text);
    }
    const std::wstring characters = MessageToUtf16(text);
    std::wstring_view rest = characters;
    while (!rest.empty()) {
        std::size_t count = std::min(rest.size(), LargestConsoleWrite);
        // A pair of surrogates goes in one piece.
        if (count < rest.size() && rest[count - 1] >= 0xD800 && rest[count - 1] <= 0xDBFF) {
            // The high surrogate waits for the next piece, together with its low half.
            --count;
        }
        DWORD written = 0;
        if (!::WriteConsoleW(console, rest.data(), static_cast<DWORD>(count), &written, nullptr)) {
            SetErrnoFromLastError();
            return false;
        }
        // A call that reports success yet takes nothing would otherwise loop forever.
        if (written == 0) {
            errno = EIO;
            return false;
        }
        // Fewer characters written than offered are sent again on the next pass.
        rest.remove_prefix(written);
    }
    return true;
}

} // namespace kalmo
