// A RAPI.DLL without CeWriteFile: that wrapper alone falls back; the others reach the library.
#include "device/RApi.h"
#include "device/TPDAConnectThread.h"
#include "device/WriteDeviceFile.h"
#include "tests/device/DeviceTest.h"
#include "tests/support/TestWait.h"

namespace kalmo {
namespace {

using PartialLibraryTest = test::DeviceTest;

TEST_F(PartialLibraryTest, OnlyTheMissingEntryPointFallsBack) {
    m_device.MakeFolder("SD CARD/ITN");
    EXPECT_TRUE(LoadRapi());
    const HANDLE file =
        CeCreateFile(u"\\SD CARD\\ITN\\a.itn", GENERIC_WRITE, 3, nullptr, CREATE_ALWAYS, 0, 0);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_EQ(CeWriteFile(file, "abc", 3, &written, nullptr), 0);
    EXPECT_EQ(CeCloseHandle(file), 1);
    EXPECT_EQ(CeDeleteFile(u"\\SD CARD\\ITN\\a.itn"), 1);
    // No recorded call shows that the 0 came from the binding's fallback, not from the library
    // refusing the write.
    EXPECT_EQ(m_standin.Calls("CeWriteFile"), 0u);
}

TEST_F(PartialLibraryTest, UploadFailsAndLeavesNoFile) {
    m_device.MakeFolder("SD CARD/ITN");
    EXPECT_FALSE(WriteDeviceFile("\\SD CARD\\ITN\\Route.itn", {"1|2|Ulm|0|\r\n"}));
    EXPECT_FALSE(m_device.Exists("SD CARD/ITN/Route.itn"));
    // After the failed write the upload closes and deletes its file; CeWriteFile is absent from
    // the trace because it never reached the library.
    EXPECT_EQ(m_standin.Trace(), "CeCreateFile \\SD CARD\\ITN\\Route.itn\nCeCloseHandle\n"
                                 "CeDeleteFile \\SD CARD\\ITN\\Route.itn\n");
}

TEST_F(PartialLibraryTest, MonitorStillConnects) {
    m_device.MakeFolder("SD CARD/ITN");
    m_device.WriteFile("SD CARD/ITN/a.itn", "");
    TPDAConnectThread monitor;
    monitor.Start();
    // Waits for the names, since Connected is set before the merge within a pass.
    EXPECT_TRUE(
        test::WaitUntil([&] { return monitor.DeviceFiles().Lines() == std::vector<std::string>{"a.itn"}; }));
    EXPECT_TRUE(monitor.Connected());
    monitor.Terminate();
    monitor.WaitFor();
}

} // namespace
} // namespace kalmo
