/*
 * Starts a program as a separate process for a test and reads the main window it opens from
 * outside. Process owns the process handle from CreateProcessW and, if the test leaves the program
 * running, ends it by force when it goes out of scope; Wait turns its exit into a number.
 * WaitForForm polls until the process's form exists and its connection label has text. Shown and
 * ErrorText read labels of that form and of an error window by control id, each message with a
 * timeout so a hung program cannot stall the test.
 */
#include "tests/window/win32/ProgramDriver.h"

#include "tests/window/win32/WindowDriver.h"
#include "window/win32/ControlIds.h"

#include <gtest/gtest.h>

namespace kalmo::test {

using namespace win32;

Process::Process(const std::filesystem::path& program, const std::wstring& arguments,
                 const std::filesystem::path& folder) {
    // The program path is quoted so that a path with spaces stays one argument, and the arguments
    // follow after a single space.
    std::wstring commandLine = L"\"" + program.wstring() + L"\" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    // CreateProcessW may write into the command line, so it gets the string's writable buffer; the
    // thread handle is closed at once because only the process handle is kept.
    if (::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                         folder.c_str(), &startup, &m_info)) {
        ::CloseHandle(m_info.hThread);
    } else {
        // Every caller needs the program running: the reason goes into the test's failure.
        ADD_FAILURE() << "cannot start " << program.string() << ": error " << ::GetLastError();
    }
}

Process::~Process() {
    if (m_info.hProcess != nullptr) {
        // A zero timeout only asks whether the process has ended; a running one is terminated with
        // exit code 99 and given up to five seconds to go before its handle is closed.
        if (::WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT) {
            ::TerminateProcess(m_info.hProcess, 99);
            ::WaitForSingleObject(m_info.hProcess, 5000);
        }
        ::CloseHandle(m_info.hProcess);
    }
}

long Process::Wait(DWORD milliseconds) const {
    DWORD code = 0;
    // -1 covers three cases: the process never started, it did not end within milliseconds, or its
    // exit code could not be read.
    if (m_info.hProcess == nullptr || ::WaitForSingleObject(m_info.hProcess, milliseconds) != WAIT_OBJECT_0 ||
        !::GetExitCodeProcess(m_info.hProcess, &code)) {
        return -1;
    }
    return static_cast<long>(code);
}

LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, 5000, &result);
    return static_cast<LRESULT>(result);
}

// The watcher starts before the timer and notices only what changes after it has opened its folder (there is
// no first search): by the first tick, a second later, it has.
HWND WaitForForm(const Process& kalmo) {
    if (!kalmo.Started()) {
        return nullptr;
    }
    HWND form = nullptr;
    // The assignment inside the first lambda keeps the found form for the second wait; each wait
    // has WaitUntil's default of ten seconds.
    if (!WaitUntil([&] { return (form = FindProcessWindow(kalmo.Id(), FormClassName)) != nullptr; }) ||
        !WaitUntil([&] { return !WindowText(::GetDlgItem(form, IdConnectionLabel)).empty(); })) {
        return nullptr;
    }
    return form;
}

std::string Shown(HWND form) {
    // The wide text is converted through std::filesystem::path, which uses the system's narrow
    // encoding.
    const auto narrow = [](const std::wstring& text) { return std::filesystem::path(text).string(); };
    return "connection \"" + narrow(WindowText(::GetDlgItem(form, IdConnectionLabel))) +
           "\", device folder \"" + narrow(WindowText(::GetDlgItem(form, IdDevicePathLabel))) +
           "\", last route \"" + narrow(WindowText(::GetDlgItem(form, IdLastRouteLabel))) +
           "\", route lists listed " + std::to_string(Send(::GetDlgItem(form, IdPcList), LB_GETCOUNT));
}

std::wstring ErrorText(const Process& kalmo) {
    const HWND errors = FindProcessWindow(kalmo.Id(), ErrorWindowClassName);
    // Empty while the process shows no visible window of the error class.
    return errors == nullptr ? std::wstring() : WindowText(::GetDlgItem(errors, IdErrorText));
}

} // namespace kalmo::test
