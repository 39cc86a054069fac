#pragma once

// A drive letter that appears and goes under Wine, as a navigator plugged into a Windows PC does. Wine maps a
// letter to a folder through a link in its prefix ("dosdevices/m:"). Such a letter, made while Wine runs, is
// one GetLogicalDrives never lists, though every call on the drive reaches the folder and GetDriveType calls
// it a fixed drive.
#include "tests/support/TestWait.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <windows.h>

namespace kalmo::test {

class WineDriveLetter {
public:
    // Why no letter can be mapped here (not under Wine, no letter free), or empty when one can.
    std::string Unavailable() {
        if (UnixFileName() == nullptr) {
            return "a drive letter is mapped through Wine's prefix: not under Wine";
        }
        // dosdevices/c:/ is where C: leads: its folder holds the links of all letters.
        const std::string drive = UnixPath(L"C:\\");
        if (!drive.ends_with("/c:/")) {
            return "C: leads to " + drive + ", not into the prefix's dosdevices";
        }
        for (wchar_t letter = L'Y'; letter >= L'D' && m_letter == 0; --letter) {
            const wchar_t root[] = {letter, L':', L'\\', L'\0'};
            if (::GetDriveTypeW(root) == DRIVE_NO_ROOT_DIR) {
                m_letter = letter;
            }
        }
        if (m_letter == 0) {
            return "no drive letter is free";
        }
        m_link = drive.substr(0, drive.size() - 3) + static_cast<char>(m_letter - L'A' + 'a') + ":";
        return {};
    }
    ~WineDriveLetter() {
        if (m_plugged) {
            Unplug();
        }
    }

    // The letter leads to folder from now on, and the drive is reachable when this returns.
    void Plug(const std::filesystem::path& folder) {
        RunUnix("/bin/ln -s \"" + UnixPath(folder.wstring()) + "\" \"" + m_link + "\"");
        m_plugged = true;
        ASSERT_TRUE(WaitUntil([&] { return Reachable(Root()); })) << m_link;
    }
    void Unplug() {
        RunUnix("/bin/rm -f \"" + m_link + "\"");
        m_plugged = false;
        ASSERT_TRUE(WaitUntil([&] { return !Reachable(Root()); }));
    }
    // "M:\"
    std::wstring Root() const { return {m_letter, L':', L'\\'}; }

private:
    using UnixFileNameFn = char*(__cdecl*)(const wchar_t*);

    // Wine's own call that gives the Unix path of a Windows path; null on Windows.
    static UnixFileNameFn UnixFileName() {
        const FARPROC found =
            ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
        return reinterpret_cast<UnixFileNameFn>(reinterpret_cast<void*>(found));
    }
    static std::string UnixPath(const std::wstring& path) {
        char* unix = UnixFileName()(path.c_str());
        std::string result = unix != nullptr ? unix : "";
        ::HeapFree(::GetProcessHeap(), 0, unix);
        return result;
    }
    // Runs a Unix program, as Wine lets a Windows program do; its end is seen by what it did.
    static void RunUnix(const std::string& commandLine) {
        std::wstring wide(commandLine.begin(), commandLine.end()); // the paths here are ASCII
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        ASSERT_TRUE(::CreateProcessW(nullptr, wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                     &startup, &process))
            << commandLine;
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
    static bool Reachable(const std::wstring& path) {
        return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    wchar_t m_letter = 0;
    std::string m_link;
    bool m_plugged = false;
};

} // namespace kalmo::test
