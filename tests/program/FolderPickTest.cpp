// Kalmo on an X server, driven as a user drives it, with keys from outside: the route folder is picked in the
// folder browser while the program runs.

#include "tests/support/KalmoProcess.h"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>

namespace kalmo::test {
namespace {

namespace fs = std::filesystem;

// After the user picks another folder the watcher still watches the first one, as the notice says. A route
// list written there arrives as itself; it was uploaded as the file of the same name in the folder picked.
TEST(XcbFolderPickTest, ARouteListFromTheWatchedFolderKeepsItsFolderAfterAnotherIsPicked) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    KalmoProcess kalmo;
    kalmo.onScreen = true;
    fs::create_directories(kalmo.SdCard());
    const fs::path picked = kalmo.Folder() / "Andere";
    fs::create_directory(picked);
    WriteFile(picked / "Route.txt", "Ziel bei Rathaus (1053420,4822000) Anderswo.\r\n");
    ASSERT_NO_THROW(kalmo.Start());

    // The window takes the keys once it has the focus; its first control is the route folder field, where
    // Alt+Down opens the folder browser. The browser's name field takes the folder typed, Return confirms it.
    std::string window;
    ASSERT_TRUE(
        WaitFor([&] { return !(window = Xdotool("search --onlyvisible --name '^Kalmo$'")).empty(); }, 20s));
    Xdotool("windowfocus --sync " + window.substr(0, window.find('\n')));
    std::this_thread::sleep_for(300ms);
    Xdotool("key alt+Down");
    ASSERT_TRUE(WaitFor(
        [&] { return Xdotool("search --onlyvisible --name '.'").find('\n') != std::string::npos; }, 10s))
        << "no folder browser";
    std::this_thread::sleep_for(300ms);
    Xdotool("type --delay 5 '" + picked.string() + "'");
    Xdotool("key Return");
    // The folder is picked once the browser has gone; a route list carried before that would show nothing.
    ASSERT_TRUE(WaitFor(
        [&] { return Xdotool("search --onlyvisible --name '.'").find('\n') == std::string::npos; }, 10s))
        << "the folder browser stays open";

    WriteFile(kalmo.RouteFolder() / "Route.txt", Route);
    EXPECT_TRUE(WaitFor([&] { return fs::exists(kalmo.SdCard() / "Route.itn"); }, 20s));
    // Once it is there, nothing replaces it.
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(ReadFile(kalmo.SdCard() / "Route.itn"), Itinerary);

    const int status = kalmo.Stop(SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The folder was picked: it is the one stored for the next start.
    EXPECT_NE(ReadFile(kalmo.SettingsFile()).find("\r\nCB_DaveruroroPfad_Text=" + picked.string() + "\r\n"),
              std::string::npos)
        << ReadFile(kalmo.SettingsFile());
}

} // namespace
} // namespace kalmo::test
