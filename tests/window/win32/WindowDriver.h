#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <windows.h>

// Driving windows from a test, in this process or another: messages and waits with deadlines.
namespace kalmo::test {

using namespace std::chrono_literals;

// COM on this thread (the shell's folder browser needs it) and the common controls.
void PrepareWindows();

// Handles this thread's messages until done() holds or the time is up; whether it held.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s);
// Waits, without handling messages, until done() holds or the time is up (for another process's window).
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s);

// A window's text through the wide message, which Wine passes between processes correctly.
std::wstring WindowText(HWND window);
// Where control lies in its parent's client area.
RECT RectInParent(HWND control);
// The visible top-level window of class className that belongs to processId, or nothing.
HWND FindProcessWindow(DWORD processId, const wchar_t* className);

// On a thread of its own: waits for a dialog box (class #32770) of processId to become visible and sends it
// command (IDOK, IDCANCEL). The result is the dialog's caption and its controls' texts, a line each, or ""
// when none came in time.
std::future<std::wstring> AnswerDialog(DWORD processId, WPARAM command);

// A fresh folder below the temporary folder, removed with everything in it at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);

} // namespace kalmo::test
