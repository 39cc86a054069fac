/*
 * Helpers a window test uses to drive windows, in this process or another one, with deadlines.
 * PumpUntil and WaitUntil poll a condition about every 20 ms up to a timeout, the first
 * dispatching this thread's messages meanwhile. WindowText and FindProcessWindow read other
 * windows through timed messages and EnumWindows, and AnswerDialog combines them on a background
 * thread to read and close a dialog. TempFolder gives a test a new numbered folder under the
 * temporary directory and deletes it with its contents on destruction; the byte helpers read and
 * write files in binary mode.
 */
#include "tests/window/win32/WindowDriver.h"

#include <commctrl.h>
#include <fstream>
#include <iterator>
#include <objbase.h>
#include <sstream>
#include <thread>

namespace kalmo::test {

// ICC_STANDARD_CLASSES registers the standard control classes such as buttons, edits and list
// boxes for this process.
void PrepareWindows() {
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // done() is checked before the deadline, so a condition that already holds returns true even
    // with a zero timeout.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        // MsgWaitForMultipleObjects with no handles sleeps up to 20 ms or until input arrives;
        // then every queued message is dispatched before done() is checked again.
        MSG msg = {};
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    return true;
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // No messages are dispatched here, so windows of this thread stay unserved while it waits.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

std::wstring WindowText(HWND window) {
    DWORD_PTR length = 0;
    // A hung or vanished window makes the send fail, and the text is then empty.
    if (!::SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) {
        return {};
    }
    // One extra character for the terminator, which WM_GETTEXT's size counts: length 5 gives a
    // 6-character buffer, copied comes back as 5, and resize trims to it.
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!::SendMessageTimeoutW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()),
                               SMTO_ABORTIFHUNG, 5000, &copied)) {
        return {};
    }
    text.resize(copied);
    return text;
}

RECT RectInParent(HWND control) {
    RECT rect = {};
    ::GetWindowRect(control, &rect);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

namespace {

// Carries the criteria into MatchWindow through the LPARAM and brings the match back out.
struct WindowSearch {
    DWORD processId;
    const wchar_t* className;
    HWND found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<WindowSearch*>(data);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    // Class names longer than 63 characters are cut and so cannot match.
    wchar_t className[64] = {};
    ::GetClassNameW(window, className, 64);
    if (owner == search->processId && ::IsWindowVisible(window) &&
        std::wstring_view(className) == search->className) {
        search->found = window;
        // FALSE stops EnumWindows at the first match; TRUE goes on to the next window.
        return FALSE;
    }
    return TRUE;
}

} // namespace

// found stays null when no visible top-level window matches.
HWND FindProcessWindow(DWORD processId, const wchar_t* className) {
    WindowSearch search{processId, className, nullptr};
    ::EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::future<std::wstring> AnswerDialog(DWORD processId, WPARAM command) {
    // processId and command are copied into the lambda because it runs on its own thread after
    // this call returns.
    return std::async(std::launch::async, [processId, command] {
        HWND dialog = nullptr;
        // #32770 is the system's dialog box class.
        if (!WaitUntil([&] { return (dialog = FindProcessWindow(processId, L"#32770")) != nullptr; })) {
            return std::wstring();
        }
        // The dialog runs in this process: no waiting for its input idle. Once it answers a sent message its
        // loop runs; the browser's first messages (it selects its start folder after it shows) get a moment
        // more.
        DWORD_PTR ignored = 0;
        ::SendMessageTimeoutW(dialog, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
        std::this_thread::sleep_for(500ms);
        // The caption comes first, then each child's text after a newline; EnumChildWindows also
        // visits children of children.
        std::wstring text = WindowText(dialog);
        ::EnumChildWindows(
            dialog,
            [](HWND child, LPARAM all) {
                *reinterpret_cast<std::wstring*>(all) += L"\n" + WindowText(child);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&text));
        ::PostMessageW(dialog, WM_COMMAND, command, 0);
        // The command is posted, not sent, so this thread does not wait for the dialog to close;
        // the text returned is what was read before.
        return text;
    });
}

TempFolder::TempFolder() {
    // Process id and counter keep names apart within a run and across test processes running at
    // once; create_directory returns false when the name exists, so the loop tries the next
    // number.
    static int counter = 0;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    do {
        m_path = base / ("kalmo-window-" + std::to_string(::GetCurrentProcessId()) + "-" +
                         std::to_string(++counter));
    } while (!std::filesystem::create_directory(m_path));
}

TempFolder::~TempFolder() {
    // The error_code overload keeps the destructor from throwing, for instance when a file in the
    // folder is still open.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Binary mode keeps \r\n bytes as they are; a file that cannot be opened gives an empty
    // string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
    // trunc drops any earlier contents, and binary mode writes the bytes unchanged.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

} // namespace kalmo::test
