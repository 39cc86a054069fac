// The drive monitor on Windows, under Wine: a drive letter that appears and goes while it runs. Wine's letter
// made while it runs is one GetLogicalDrives never lists: the monitor asks each letter itself.
#include "device/TDriveMonitor.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WineDriveLetter.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace kalmo {
namespace {

using test::WaitUntil;

class DriveLetterTest : public testing::Test {
protected:
    void SetUp() override {
        if (const std::string reason = m_letter.Unavailable(); !reason.empty()) {
            GTEST_SKIP() << reason;
        }
        std::filesystem::create_directories(m_card.Path() / "ITN");
        std::ofstream(m_card.Path() / "ITN" / "Route.itn") << "x";
    }

    void TearDown() override {
        m_monitor.Terminate();
        m_monitor.WaitFor();
    }

    std::string Folder() const {
        const std::wstring root = m_letter.Root();
        return {static_cast<char>(root[0]), ':', '\\', 'I', 'T', 'N'};
    }

    test::TempFolder m_card{"kalmo-card-"};
    test::WineDriveLetter m_letter;
    TDriveMonitor m_monitor;
};

TEST_F(DriveLetterTest, AppearsAndGoesWhileTheMonitorRuns) {
    m_monitor.Start();
    m_letter.Plug(m_card.Path());
    ASSERT_TRUE(WaitUntil([&] { return m_monitor.Connected() && m_monitor.DevicePath() == Folder(); }))
        << m_monitor.DevicePath();
    EXPECT_EQ(m_monitor.Format(), OutputFormat::Itinerary);
    EXPECT_TRUE(
        WaitUntil([&] { return m_monitor.DeviceFiles().Lines() == std::vector<std::string>{"Route.itn"}; }));
    m_letter.Unplug();
    EXPECT_TRUE(WaitUntil([&] { return !m_monitor.Connected() && m_monitor.DevicePath().empty(); }));
}

} // namespace
} // namespace kalmo
