#include "window/win32/SingleInstance.h"

#include "window/win32/ControlIds.h"
#include "window/win32/ScreenText.h"

#include <chrono>
#include <cstdint>
#include <cwchar>
#include <vector>

namespace kalmo::win32 {
namespace {

using namespace std::chrono_literals;

// How long a start waits for the Kalmo that holds the settings file: to show its window while it is starting,
// or to let go while it is ending.
constexpr auto ClaimTime = 5s;
constexpr DWORD RetryPause = 100;
constexpr UINT AnswerMilliseconds = 5000;

std::wstring FullPath(const std::wstring& path) {
    const DWORD length = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    std::vector<wchar_t> full(length + 1, L'\0');
    const DWORD written = ::GetFullPathNameW(path.c_str(), length + 1, full.data(), nullptr);
    return written > 0 && written <= length ? std::wstring(full.data(), written) : path;
}

// The folder by its long names: "C:\PROGRA~1\Kalmo" and "C:\Program Files\Kalmo" are one folder. The file
// itself need not exist yet.
std::wstring LongFolderNames(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) {
        return path;
    }
    const std::wstring folder = path.substr(0, slash);
    const DWORD length = ::GetLongPathNameW(folder.c_str(), nullptr, 0);
    if (length == 0) {
        return path;
    }
    std::vector<wchar_t> longFolder(length + 1, L'\0');
    const DWORD written = ::GetLongPathNameW(folder.c_str(), longFolder.data(), length + 1);
    return written > 0 && written <= length ? std::wstring(longFolder.data(), written) + path.substr(slash)
                                            : path;
}

// What exists at path, as the system names it at the end of the way there: links and junctions followed, long
// names, the drive by its letter ("C:\Programme\Kalmo\Kalmo.ini"); empty when it cannot be opened.
std::wstring FinalPath(const std::wstring& path) {
    const HANDLE file = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return {};
    }
    std::vector<wchar_t> buffer(MAX_PATH);
    DWORD length = 0;
    for (;;) {
        length = ::GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()),
                                             FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length < buffer.size()) {
            break;
        }
        buffer.resize(length + 1);
    }
    ::CloseHandle(file);
    std::wstring final(buffer.data(), length);
    // In the form that the other ways to a file have: "\\?\C:\..." as "C:\...", "\\?\UNC\server\..." as
    // "\\server\...".
    if (final.starts_with(L"\\\\?\\UNC\\")) {
        final = L"\\\\" + final.substr(8);
    } else if (final.starts_with(L"\\\\?\\")) {
        final = final.substr(4);
    }
    while (final.size() > 3 && final.back() == L'\\') {
        final.pop_back();
    }
    return final;
}

// The settings file by the path that every way to it gives: a link to the file, a link or junction to its
// folder, another letter of the same drive, a short name. A file that exists is named by its final path, one
// that does not yet by its folder's with its own name after it: the two agree, so a start before the file is
// written and one after it claim the same. A link whose file is missing is named as itself: writing through
// it fails anyway.
std::wstring NormalPath(const std::wstring& path) {
    const std::wstring full = FullPath(path);
    if (std::wstring final = FinalPath(full); !final.empty()) {
        return final;
    }
    const std::size_t slash = full.find_last_of(L"\\/");
    if (slash != std::wstring::npos) {
        // With its backslash, so that "C:\" stays the root and does not become the current folder of C:.
        if (std::wstring folder = FinalPath(full.substr(0, slash + 1)); !folder.empty()) {
            return (folder.ends_with(L'\\') ? folder : folder + L'\\') + full.substr(slash + 1);
        }
    }
    return LongFolderNames(full);
}

// Letter case as the file system ignores it.
std::wstring UpperCase(const std::wstring& text) {
    if (text.empty()) {
        return text;
    }
    const int size = static_cast<int>(text.size());
    std::wstring upper(text.size(), L'\0');
    const int written = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, text.data(), size,
                                        upper.data(), size, nullptr, nullptr, 0);
    return written == size ? upper : text;
}

// A mutex's name holds no "\" and is short: the path goes into it as a hash (FNV-1a, 64 bits).
std::wstring Key(const std::wstring& normalPath) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const wchar_t unit : normalPath) {
        for (const auto byte : {static_cast<unsigned>(unit) & 0xFFu, static_cast<unsigned>(unit) >> 8}) {
            hash = (hash ^ byte) * 1099511628211ull;
        }
    }
    wchar_t text[17] = {};
    std::swprintf(text, 17, L"%016llx", static_cast<unsigned long long>(hash));
    return L"Kalmo-" + std::wstring(text);
}

struct WindowSearch {
    const wchar_t* mark;
    HWND found;
};

BOOL CALLBACK FindMarked(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<WindowSearch*>(data);
    wchar_t className[64] = {};
    ::GetClassNameW(window, className, 64);
    if (std::wcscmp(className, FormClassName) == 0 && ::GetPropW(window, search->mark) != nullptr) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

} // namespace

SingleInstance::SingleInstance(const std::string& settingsFile)
    : m_key(Key(UpperCase(NormalPath(ToSystemText(settingsFile))))) {}

SingleInstance::~SingleInstance() {
    if (m_mutex != nullptr) {
        ::CloseHandle(m_mutex);
    }
}

UINT SingleInstance::ActivateMessage() {
    static const UINT message = ::RegisterWindowMessageW(L"Kalmo.BringToFront");
    return message;
}

SingleInstance::Start SingleInstance::Claim() {
    const std::wstring name = L"Local\\" + m_key;
    const auto deadline = std::chrono::steady_clock::now() + ClaimTime;
    for (;;) {
        m_mutex = ::CreateMutexW(nullptr, FALSE, name.c_str());
        const DWORD error = ::GetLastError();
        if (m_mutex != nullptr && error != ERROR_ALREADY_EXISTS) {
            return Start::First;
        }
        // No mutex to be had at all: nothing can keep a second Kalmo out, and this one is never kept out.
        if (m_mutex == nullptr && error != ERROR_ACCESS_DENIED) {
            return Start::First;
        }
        // Another Kalmo has it. Not held on to here, so that it goes with that Kalmo.
        if (m_mutex != nullptr) {
            ::CloseHandle(m_mutex);
            m_mutex = nullptr;
        }
        if (AskToActivate()) {
            return Start::Activated;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return Start::NoAnswer;
        }
        ::Sleep(RetryPause);
    }
}

bool SingleInstance::AskToActivate() const {
    WindowSearch search{m_key.c_str(), nullptr};
    ::EnumWindows(FindMarked, reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) {
        return false;
    }
    // The system lets a program take the front only when the one in front allows it: this start is.
    DWORD process = 0;
    ::GetWindowThreadProcessId(search.found, &process);
    ::AllowSetForegroundWindow(process);
    DWORD_PTR answer = 0;
    return ::SendMessageTimeoutW(search.found, ActivateMessage(), 0, 0, SMTO_ABORTIFHUNG, AnswerMilliseconds,
                                 &answer) != 0 &&
           answer == 1;
}

} // namespace kalmo::win32
