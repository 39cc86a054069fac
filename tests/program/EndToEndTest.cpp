// Kalmo as the user starts it: a route list written into its folder arrives on the handheld as an itinerary,
// and each of the closing signals ends the program as its close box does.

#include "tests/support/KalmoProcess.h"

#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace kalmo::test {
namespace {

class EndToEndTest : public testing::TestWithParam<int> {};

TEST_P(EndToEndTest, RouteListArrivesAndTheSignalClosesTheWindow) {
    KalmoProcess kalmo;
    std::filesystem::create_directories(kalmo.SdCard());
    ASSERT_NO_THROW(kalmo.Start());
    WriteFile(kalmo.RouteFolder() / "Route.txt", Route);
    ASSERT_TRUE(WaitFor([&] { return ReadFile(kalmo.SdCard() / "Route.itn") == Itinerary; }, 20s));

    const int status = kalmo.Stop(GetParam());
    ASSERT_NE(status, -1) << "Kalmo did not end";
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(ReadFile(kalmo.SettingsFile()).find("[Mainform]\r\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndToEndTest, testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const testing::TestParamInfo<int>& signal) {
                             return std::string(sigabbrev_np(signal.param));
                         });

} // namespace
} // namespace kalmo::test
