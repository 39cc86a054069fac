// A program folder without RAPI.DLL: the binding falls back on every call, and the device link stays idle.
#include "device/RApi.h"
#include "device/TPDAConnectThread.h"
#include "device/WriteDeviceFile.h"

#include <gtest/gtest.h>

namespace kalmo {
namespace {

TEST(NoLibraryTest, EveryWrapperFallsBack) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_FALSE(LoadRapi());
        EXPECT_FALSE(RapiOnly32Bit()) << "no library is no 32-bit library";
        RAPIINIT init{sizeof(RAPIINIT), 0, 0};
        EXPECT_EQ(CeRapiInitEx(&init), 0xFFFF);
        EXPECT_EQ(RapiInitEvent(init), WaitHandle{}) << "the record is left alone";
        EXPECT_EQ(CeRapiUninit(), 0xFFFF);
        DWORD count = 7;
        CE_FIND_DATA* found = nullptr;
        EXPECT_EQ(CeFindAllFiles(u"\\SD CARD\\ITN\\*.*", FAF_NAME, &count, &found), 0);
        EXPECT_EQ(found, nullptr);
        EXPECT_EQ(count, 7u);
        CE_FIND_DATA notFromTheLibrary{};
        RapiFreeBuffer(&notFromTheLibrary); // does nothing
        EXPECT_EQ(CeCreateFile(u"\\SD CARD\\ITN\\a.itn", GENERIC_WRITE, 3, nullptr, CREATE_ALWAYS, 0, 0),
                  INVALID_HANDLE_VALUE);
        DWORD written = 0;
        EXPECT_EQ(CeWriteFile(3, "abc", 3, &written, nullptr), 0);
        EXPECT_EQ(CeCloseHandle(3), 0);
        EXPECT_EQ(CeDeleteFile(u"\\SD CARD\\ITN\\a.itn"), 0);
    }
}

TEST(NoLibraryTest, UploadFails) {
    EXPECT_FALSE(WriteDeviceFile("\\SD CARD\\ITN\\Route.itn", {"1|2|Ulm|0|\r\n"}));
}

TEST(NoLibraryTest, MonitorStaysNotConnectedAndStops) {
    TPDAConnectThread monitor;
    monitor.Start();
    EXPECT_FALSE(monitor.Connected());
    monitor.Terminate();
    monitor.WaitFor();
    EXPECT_TRUE(monitor.Finished());
    EXPECT_FALSE(monitor.Connected());
    EXPECT_EQ(monitor.DevicePath(), "");
    EXPECT_EQ(monitor.DeviceFiles().Count(), 0);
    EXPECT_FALSE(monitor.DeviceFilesChanged);
    EXPECT_EQ(monitor.FatalException(), nullptr);
}

} // namespace
} // namespace kalmo
