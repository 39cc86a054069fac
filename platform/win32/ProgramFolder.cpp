/*
 * Finds the folder of the running executable as a narrow path that the ANSI-code-page file calls
 * can open. The module's wide path is read into a growing buffer, cut at its last separator and
 * converted strictly. When a character has no place in the code page, the folder's short form is
 * tried instead. "." is the answer when neither form converts or no path is had.
 */
#include "platform/ProgramFolder.h"

#include <vector>
#include <windows.h>

namespace kalmo {
namespace {

// The wide path in the ANSI code page; false when a character has no place there (the narrow calls could not
// open the path).
bool ToAnsi(const std::wstring& wide, std::string& narrow) {
    if (wide.empty()) {
        narrow.clear();
        return true;
    }
    const bool utf8 = ::GetACP() == CP_UTF8;
    BOOL usedDefault = FALSE;
    // Under UTF-8 every character has a form, and for that code page the system takes neither the
    // best-fit flag nor the used-default pointer.
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const int size = static_cast<int>(wide.size());
    const int bytes = ::WideCharToMultiByte(CP_ACP, flags, wide.data(), size, nullptr, 0, nullptr,
                                            utf8 ? nullptr : &usedDefault);
    if (bytes <= 0 || usedDefault) {
        return false;
    }
    narrow.assign(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_ACP, flags, wide.data(), size, narrow.data(), bytes, nullptr, nullptr);
    return true;
}

std::wstring ModuleFileName() {
    // The sizes run 260, 520, and so on up to 33280 units, the last one below 65536. A length
    // equal to the size means the path was cut, so the buffer doubles.
    for (DWORD size = MAX_PATH; size <= 32768 * 2; size *= 2) {
        std::vector<wchar_t> buffer(size);
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), size);
        if (length == 0) {
            return {};
        }
        if (length < size) {
            return std::wstring(buffer.data(), length);
        }
    }
    return {};
}

std::wstring ShortPath(const std::wstring& path) {
    const DWORD size = ::GetShortPathNameW(path.c_str(), nullptr, 0);
    if (size == 0) {
        return {};
    }
    std::vector<wchar_t> buffer(size);
    const DWORD length = ::GetShortPathNameW(path.c_str(), buffer.data(), size);
    return length == 0 || length >= size ? std::wstring() : std::wstring(buffer.data(), length);
}

} // namespace

std::string ProgramFolder() {
    const std::wstring program = ModuleFileName();
    const std::size_t separator = program.find_last_of(L"\\/");
    if (separator == std::wstring::npos) {
        return ".";
    }
    // "C:\Kalmo.exe" lies in "C:\", not in "C:".
    const std::wstring folder = program.substr(0, separator == 2 && program[1] == L':' ? 3 : separator);
    std::string narrow;
    if (ToAnsi(folder, narrow)) {
        return narrow;
    }
    const std::wstring shortFolder = ShortPath(folder);
    if (!shortFolder.empty() && ToAnsi(shortFolder, narrow)) {
        return narrow;
    }
    return ".";
}

} // namespace kalmo
