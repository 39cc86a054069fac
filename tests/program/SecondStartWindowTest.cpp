// Kalmo on an X server, started a second time with the same settings file: the second start ends, and the
// first one's window comes to the front. Without a window manager nothing activates a window by itself, so
// the keyboard focus shows who did.

#include "tests/support/KalmoProcess.h"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace kalmo::test {
namespace {

TEST(XcbSecondStartTest, TheSecondStartBringsTheFirstWindowToTheFront) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    KalmoProcess first;
    first.onScreen = true;
    ASSERT_NO_THROW(first.Start());
    std::string window;
    ASSERT_TRUE(
        WaitFor([&] { return !(window = Xdotool("search --onlyvisible --name '^Kalmo$'")).empty(); }, 20s));
    ASSERT_NE(Xdotool("getwindowfocus"), window);

    KalmoProcess second;
    second.programFolder = first.programFolder;
    second.onScreen = true;
    second.Start({});
    const int status = second.WaitForExit(10s);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(WaitFor([&] { return Xdotool("getwindowfocus") == window; }, 5s))
        << "focus on " << Xdotool("getwindowfocus") << ", the first Kalmo's window is " << window;
    EXPECT_EQ(Xdotool("search --onlyvisible --name '^Kalmo$'"), window) << "one window, the first one's";

    const int end = first.Stop(SIGTERM);
    EXPECT_TRUE(end != -1 && WIFEXITED(end) && WEXITSTATUS(end) == 0) << end;
}

} // namespace
} // namespace kalmo::test
