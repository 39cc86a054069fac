#pragma once

#include <filesystem>
#include <string>
#include <windows.h>

// Kalmo.exe, or any program, as a process of its own that a test starts and drives from outside.
namespace kalmo::test {

// A program started in a folder; ended by force if a test leaves it running.
class Process {
public:
    Process(const std::filesystem::path& program, const std::wstring& arguments,
            const std::filesystem::path& folder);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool Started() const { return m_info.hProcess != nullptr; }
    DWORD Id() const { return m_info.dwProcessId; }
    HANDLE Handle() const { return m_info.hProcess; }
    // The exit code, or -1 when the program has not ended in time.
    long Wait(DWORD milliseconds = 15000) const;

private:
    PROCESS_INFORMATION m_info = {};
};

// A message sent to another process's window, given up after five seconds if that process hangs.
LRESULT Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

// Waits for the main window of a started Kalmo.exe and its first tick; null when it did not come.
HWND WaitForForm(const Process& kalmo);
// What the main window shows, for a failure's message.
std::string Shown(HWND form);
// The text of the program's error window, or "" while it shows none.
std::wstring ErrorText(const Process& kalmo);

} // namespace kalmo::test
