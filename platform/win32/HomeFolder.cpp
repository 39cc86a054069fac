/*
 * Gives the user's home folder from USERPROFILE as narrow text, or empty when it is unset or
 * cannot be converted. When the full path cannot be made narrow, its short form is tried.
 */
#include "platform/HomeFolder.h"

#include "platform/WideText.h"

#include <vector>
#include <windows.h>

namespace kalmo {
namespace {

std::wstring Variable(const wchar_t* name) {
    const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    // The first call returns the size needed including the terminator, or 0 when the variable is
    // unset.
    if (size == 0) {
        return {};
    }
    std::vector<wchar_t> buffer(size);
    const DWORD length = ::GetEnvironmentVariableW(name, buffer.data(), size);
    // A length at or above size means the value grew between the calls, which gives empty.
    return length == 0 || length >= size ? std::wstring() : std::wstring(buffer.data(), length);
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

std::string HomeFolder() {
    const std::wstring profile = Variable(L"USERPROFILE");
    std::string narrow;
    if (profile.empty() || WideToNarrow(profile, narrow)) {
        return narrow;
    }
    if (WideToNarrow(ShortPath(profile), narrow)) {
        return narrow;
    }
    return {};
}

} // namespace kalmo
