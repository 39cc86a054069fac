// The drive monitor against FAT drives mounted through FUSE: plugging in, several drives, the files of the
// folder, ejecting and pulling.
#include "device/TDriveMonitor.h"
#include "device/WriteDriveFile.h"
#include "tests/support/FatDrive.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestWait.h"

#include <fstream>
#include <gtest/gtest.h>
#include <memory>

namespace kalmo {
namespace {

using namespace std::chrono_literals;
using Names = std::vector<std::string>;
using test::FatDrive;
using test::WaitUntil;

class DriveMonitorTest : public testing::Test {
protected:
    void SetUp() override {
        if (const std::string reason = test::FatDrivesUnavailable(); !reason.empty()) {
            GTEST_SKIP() << reason;
        }
    }

    void TearDown() override { Stop(); }

    // A drive of its own below the test's folder; drives sort by name.
    FatDrive& AddDrive(const std::string& name, unsigned kilobytes = 4096) {
        m_drives.push_back(std::make_unique<FatDrive>(m_folder.Path() / name, kilobytes));
        return *m_drives.back();
    }

    void Start() { m_monitor.Start(); }
    void Stop() {
        m_monitor.Terminate();
        m_monitor.WaitFor();
    }

    bool WaitForFolder(const std::string& path) {
        return WaitUntil([&] { return m_monitor.Connected() && m_monitor.DevicePath() == path; });
    }
    bool WaitForNames(const Names& names) {
        return WaitUntil([&] { return m_monitor.DeviceFiles().Lines() == names; });
    }
    bool WaitUntilGone() {
        return WaitUntil([&] { return !m_monitor.Connected() && m_monitor.DevicePath().empty(); });
    }

    test::TempFolder m_folder{"kalmo-drives-"};
    // Declared after the folder and before the monitor: unmounted before the folder goes, after the monitor
    // stopped.
    std::vector<std::unique_ptr<FatDrive>> m_drives;
    TDriveMonitor m_monitor;
};

// Plugged in while the monitor waits on the mount table without any time limit: only the table's change
// notice can wake it. Then ejected as the desktop does it, right after the monitor's listing: never busy.
TEST_F(DriveMonitorTest, PluggedInLaterIsFoundListedAndEjected) {
    FatDrive& drive = AddDrive("nav");
    drive.Prepare({"ITN", "ITN/Sub.itn"},
                  {"ITN/Ulm.itn", "ITN/Bern.ITN", "ITN/Notes.txt", "ITN/.Hidden.itn"});
    Start();
    drive.Mount();
    ASSERT_TRUE(WaitForFolder(drive.Path("ITN")));
    EXPECT_EQ(m_monitor.Format(), OutputFormat::Itinerary);
    ASSERT_TRUE(WaitForNames({"Ulm.itn", "Bern.ITN"}));
    EXPECT_TRUE(m_monitor.DeviceFilesChanged);

    const std::uint64_t passes = m_monitor.AttachedPasses();
    ASSERT_TRUE(WaitUntil([&] { return m_monitor.AttachedPasses() > passes; }));
    EXPECT_EQ(drive.Eject(), 0);
    ASSERT_TRUE(WaitUntilGone());
    EXPECT_TRUE(WaitForNames({}));
}

struct FolderCase {
    const char* label;
    Names folders;
    Names files;
    std::string folder; // as found on the drive
    OutputFormat format;
    Names names;
};

void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << c.label;
}

class DriveFolderTest : public DriveMonitorTest, public testing::WithParamInterface<FolderCase> {};

// Plugged in before the monitor starts.
TEST_P(DriveFolderTest, FoundAsSpeltOnTheDrive) {
    const FolderCase& c = GetParam();
    FatDrive& drive = AddDrive("nav");
    drive.Prepare(c.folders, c.files);
    drive.Mount();
    Start();
    ASSERT_TRUE(WaitForFolder(drive.Path(c.folder)));
    EXPECT_EQ(m_monitor.Format(), c.format);
    EXPECT_TRUE(WaitForNames(c.names));
}

INSTANTIATE_TEST_SUITE_P(
    Table, DriveFolderTest,
    testing::Values(
        FolderCase{
            "ItnInSmallLetters", {"itn"}, {"itn/Ulm.itn"}, "itn", OutputFormat::Itinerary, {"Ulm.itn"}},
        FolderCase{"GarminGpx",
                   {"Garmin/GPX"},
                   {"Garmin/GPX/Ulm.gpx", "Garmin/GPX/Bern.itn"},
                   "Garmin/GPX",
                   OutputFormat::Gpx,
                   {"Ulm.gpx"}},
        FolderCase{"GarminGpxInOtherCases", {"GARMIN/gpx"}, {}, "GARMIN/gpx", OutputFormat::Gpx, {}}),
    [](const testing::TestParamInfo<FolderCase>& c) { return std::string(c.param.label); });

struct MadeCase {
    const char* label;
    Names folders;       // on the card when it is plugged in
    std::string watched; // the folder that is watched for the navigator folder
    std::string made;    // the navigator folder then made on the mounted card
};

void PrintTo(const MadeCase& c, std::ostream* os) {
    *os << c.label;
}

class FolderMadeTest : public DriveMonitorTest, public testing::WithParamInterface<MadeCase> {};

// A card that is mounted but holds no navigator folder yet (freshly formatted, say) is watched: the folder
// made on it while it stays mounted is found at once, without anything being mounted again. (It was looked
// at again every two seconds.)
TEST_P(FolderMadeTest, IsFoundAtOnce) {
    const MadeCase& c = GetParam();
    FatDrive& drive = AddDrive("blank");
    drive.Prepare(c.folders);
    drive.Mount();
    Start();
    ASSERT_TRUE(WaitUntil([&] { return drive.Watched(c.watched); }));
    std::filesystem::create_directory(drive.Path(c.made));
    EXPECT_TRUE(WaitUntil([&] { return m_monitor.DevicePath() == drive.Path(c.made); }, 1s));
}

INSTANTIATE_TEST_SUITE_P(
    Table, FolderMadeTest,
    testing::Values(MadeCase{"ItnAtTheRoot", {"DCIM"}, "", "ITN"},
                    MadeCase{"GpxInTheGarminFolder", {"Garmin"}, "Garmin", "Garmin/GPX"}),
    [](const testing::TestParamInfo<MadeCase>& c) { return std::string(c.param.label); });

// Plain drives cost nothing while nothing changes on them: no look again, also not for a file made at the
// root. The watch on the drive keeps it from nothing: it is ejected as the desktop does it, and the monitor
// hears of that.
TEST_F(DriveMonitorTest, APlainDriveIsNotLookedAtAgainAndEjects) {
    FatDrive& drive = AddDrive("blank");
    drive.Prepare({"DCIM"});
    drive.Mount();
    Start();
    ASSERT_TRUE(WaitUntil([&] { return drive.Watched(); }));
    const std::uint64_t looks = m_monitor.Looks();
    std::ofstream(drive.Path("Notes.txt")) << "x";
    EXPECT_FALSE(WaitUntil([&] { return m_monitor.Looks() > looks; }, 2500ms));

    EXPECT_EQ(drive.Eject(), 0);
    EXPECT_TRUE(WaitUntil([&] { return m_monitor.Looks() > looks; }));
    EXPECT_FALSE(m_monitor.Connected());
}

// Of two drives only the second by mount point is a navigator; then of two navigators the first is taken,
// kept while a navigator that sorts earlier comes, and followed by the other when it goes.
TEST_F(DriveMonitorTest, SeveralDrives) {
    FatDrive& photos = AddDrive("a-photos");
    photos.Prepare({"DCIM", "Itn.d"}, {"ITN.txt"});
    FatDrive& second = AddDrive("c-nav");
    second.Prepare({"ITN"});
    photos.Mount();
    second.Mount();
    Start();
    ASSERT_TRUE(WaitForFolder(second.Path("ITN")));

    FatDrive& first = AddDrive("b-nav");
    first.Prepare({"Garmin/GPX"});
    first.Mount();
    m_monitor.Rescan();
    const std::uint64_t passes = m_monitor.AttachedPasses();
    ASSERT_TRUE(WaitUntil([&] { return m_monitor.AttachedPasses() > passes + 1; }));
    EXPECT_EQ(m_monitor.DevicePath(), second.Path("ITN"));

    EXPECT_EQ(second.Eject(), 0);
    ASSERT_TRUE(WaitForFolder(first.Path("Garmin/GPX")));
    EXPECT_EQ(m_monitor.Format(), OutputFormat::Gpx);
}

// Written and deleted through the writer, listed at once on Rescan, and ejected right after the write.
TEST_F(DriveMonitorTest, WrittenAndDeletedFilesAreListed) {
    FatDrive& drive = AddDrive("nav");
    drive.Prepare({"ITN"}, {"ITN/Old.itn"});
    drive.Mount();
    Start();
    ASSERT_TRUE(WaitForNames({"Old.itn"}));
    const std::string folder = m_monitor.DevicePath();

    ASSERT_TRUE(WriteDriveFile(folder, "Tour.itn", {"867514|4820958|Ulm|4|\r\n"}).Written());
    m_monitor.DeviceFilesChanged = false;
    m_monitor.Rescan();
    ASSERT_TRUE(WaitForNames({"Old.itn", "Tour.itn"}));
    EXPECT_TRUE(m_monitor.DeviceFilesChanged);

    ASSERT_EQ(DeleteDriveFile(folder, "Old.itn"), 0);
    m_monitor.Rescan();
    ASSERT_TRUE(WaitForNames({"Tour.itn"}));

    ASSERT_TRUE(WriteDriveFile(folder, "Last.itn", {"x|\r\n"}).Written());
    EXPECT_EQ(drive.Eject(), 0);
    ASSERT_TRUE(WaitUntilGone());
}

// Pulled out: every call on the drive fails, and the monitor lets go of it.
TEST_F(DriveMonitorTest, PulledNavigatorGoes) {
    FatDrive& drive = AddDrive("nav");
    drive.Prepare({"ITN"}, {"ITN/Ulm.itn"});
    drive.Mount();
    Start();
    ASSERT_TRUE(WaitForNames({"Ulm.itn"}));
    drive.Pull();
    ASSERT_TRUE(WaitUntilGone());
    EXPECT_TRUE(WaitForNames({}));
}

} // namespace
} // namespace kalmo
