// A program folder without RAPI.DLL: the binding falls back on every call, and the device link stays idle.
#include "device/RApi.h"
#include "device/TPDAConnectThread.h"
#include "device/WriteDeviceFile.h"
#include "tests/device/Fallbacks.h"

#include <gtest/gtest.h>

namespace kalmo {
namespace {

TEST(NoLibraryTest, EveryWrapperFallsBack) {
    // Two rounds: the second shows that a failed load leaves nothing behind that would make a
    // retry succeed or change any fallback.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_FALSE(LoadRapi());
        EXPECT_FALSE(RapiOnly32Bit()) << "no library is no 32-bit library";
        test::ExpectEveryWrapperFallsBack();
    }
}

TEST(NoLibraryTest, UploadFails) {
    // Every wrapper falls back, so the upload reports failure.
    EXPECT_FALSE(WriteDeviceFile("\\SD CARD\\ITN\\Route.itn", {"1|2|Ulm|0|\r\n"}));
}

TEST(NoLibraryTest, MonitorStaysNotConnectedAndStops) {
    TPDAConnectThread monitor;
    monitor.Start();
    EXPECT_FALSE(monitor.Connected());
    // Terminate then WaitFor: the checks below read what the monitor left once its thread ended.
    monitor.Terminate();
    monitor.WaitFor();
    EXPECT_TRUE(monitor.Finished());
    EXPECT_FALSE(monitor.Connected());
    EXPECT_EQ(monitor.DevicePath(), "");
    EXPECT_EQ(monitor.DeviceFiles().Count(), 0);
    EXPECT_FALSE(monitor.DeviceFilesChanged);
    // The missing library is no fatal error of the thread.
    EXPECT_EQ(monitor.FatalException(), nullptr);
}

} // namespace
} // namespace kalmo
