// Messages for a person: a file or a pipe gets their bytes as they are, a Windows console their characters.

#include "platform/ConsoleText.h"

#include "tests/support/TempFolder.h"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#endif

namespace kalmo {
namespace {

#ifndef O_BINARY
#define O_BINARY 0
#endif

// The program's own words in UTF-8, a name in the Windows code page (a Latin-1 "ü").
const std::string Message = "Datei M\xfcll.txt kann nicht ge\xc3\xb6"
                            "ffnet werden.\n";

#ifdef _WIN32
int MakePipe(int fds[2]) {
    return ::_pipe(fds, 4096, O_BINARY);
}
#else
int MakePipe(int fds[2]) {
    return ::pipe(fds);
}
#endif

TEST(ConsoleTextTest, AFileAndAPipeGetTheBytesUnchanged) {
    const test::TempFolder folder("kalmo-console-");
    const std::string path = (folder.Path() / "err.txt").string();
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_BINARY, 0644);
    ASSERT_GE(file, 0);
    EXPECT_FALSE(IsConsole(file));
    EXPECT_TRUE(WriteText(file, Message));
    ::close(file);
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), Message);

    int pipe[2];
    ASSERT_EQ(MakePipe(pipe), 0);
    EXPECT_FALSE(IsConsole(pipe[1]));
    EXPECT_TRUE(WriteText(pipe[1], Message));
    ::close(pipe[1]);
    std::string piped(Message.size() + 1, '\0');
    piped.resize(
        static_cast<std::size_t>(::read(pipe[0], piped.data(), static_cast<unsigned>(piped.size()))));
    ::close(pipe[0]);
    EXPECT_EQ(piped, Message);
}

#ifdef _WIN32
// The console of this process, made for the test: its screen buffer tells what it shows.
TEST(ConsoleTextTest, AConsoleGetsTheCharacters) {
    if (::GetACP() != 1252) {
        GTEST_SKIP() << "the name is written in code page 1252 (Wine's)";
    }
    ::FreeConsole();
    if (!::AllocConsole()) {
        GTEST_SKIP() << "no console to be had here (error " << ::GetLastError() << ")";
    }
    const HANDLE screen =
        ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(screen, INVALID_HANDLE_VALUE);
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(screen), O_WRONLY | O_BINARY);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(IsConsole(fd));
    EXPECT_TRUE(WriteText(fd, Message));

    const std::wstring expected = L"Datei M\u00fcll.txt kann nicht ge\u00f6ffnet werden.";
    std::wstring shown(expected.size(), L'\0');
    DWORD read = 0;
    CONSOLE_SCREEN_BUFFER_INFO info = {};
    ::GetConsoleScreenBufferInfo(screen, &info);
    EXPECT_TRUE(
        ::ReadConsoleOutputCharacterW(screen, shown.data(), static_cast<DWORD>(shown.size()), {0, 0}, &read));
    EXPECT_EQ(shown, expected);
    // The line break moved on to the next line.
    EXPECT_EQ(info.dwCursorPosition.X, 0);
    EXPECT_EQ(info.dwCursorPosition.Y, 1);
    ::_close(fd);
    ::FreeConsole();
}
#endif

} // namespace
} // namespace kalmo
