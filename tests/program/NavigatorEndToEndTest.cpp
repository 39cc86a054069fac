// Kalmo as a Linux user has it: no handheld library at all, and a TomTom's card plugged in as a FAT drive (an
// image mounted through FUSE in the test program's own mount namespace, which the program inherits).
#include "tests/support/FatDrive.h"
#include "tests/support/KalmoProcess.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace kalmo::test {
namespace {

TEST(NavigatorEndToEndTest, WithoutRapiDllARouteListReachesThePluggedInNavigator) {
    if (const std::string reason = FatDrivesUnavailable(); !reason.empty()) {
        GTEST_SKIP() << reason;
    }
    KalmoProcess kalmo;
    kalmo.withLibrary = false;
    FatDrive drive(kalmo.Folder() / "media" / "TOMTOM");
    drive.Prepare({"ITN"});
    ASSERT_NO_THROW(kalmo.Start());
    WriteFile(kalmo.RouteFolder() / "Route.txt", Route);
    drive.Mount();
    ASSERT_TRUE(WaitFor([&] { return ReadFile(drive.Path("ITN/Route.itn")) == Itinerary; }, 20s));
    EXPECT_EQ(drive.Eject(), 0) << "the drive was busy right after the route arrived";

    const int status = kalmo.Stop(SIGTERM);
    ASSERT_NE(status, -1) << "Kalmo did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(kalmo.ErrorOutput(), "");
}

// A navigator whose drive stops answering (its FUSE server stopped) after a route arrived: SIGTERM still ends
// Kalmo at once, with its settings file written.
TEST(NavigatorEndToEndTest, AHungDriveDoesNotKeepKalmoFromEnding) {
    if (const std::string reason = FatDrivesUnavailable(); !reason.empty()) {
        GTEST_SKIP() << reason;
    }
    KalmoProcess kalmo;
    kalmo.withLibrary = false;
    FatDrive drive(kalmo.Folder() / "media" / "TOMTOM");
    drive.Prepare({"ITN"});
    drive.Mount();
    ASSERT_NO_THROW(kalmo.Start());
    WriteFile(kalmo.RouteFolder() / "Route.txt", Route);
    ASSERT_TRUE(WaitFor([&] { return ReadFile(drive.Path("ITN/Route.itn")) == Itinerary; }, 20s));
    drive.Hang();

    const auto stopping = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(kalmo.Pid(), SIGTERM), 0);
    const int status = kalmo.WaitForExit(20s);
    const auto took = std::chrono::steady_clock::now() - stopping;
    ASSERT_NE(status, -1) << "Kalmo did not end";
    EXPECT_LT(took, 2s);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(ReadFile(kalmo.SettingsFile()).find("[Mainform]"), std::string::npos);
}

} // namespace
} // namespace kalmo::test
