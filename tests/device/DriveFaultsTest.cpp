// Writing onto a FAT drive that fails: full, or pulled out in the middle of a write.
#include "device/WriteDriveFile.h"
#include "tests/support/FatDrive.h"
#include "tests/support/TempFolder.h"

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

namespace kalmo {
namespace {

namespace fs = std::filesystem;
using test::FatDrive;

std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// pieces of 1 MB each, as the window hands a large itinerary over.
std::vector<std::string> Megabytes(int count) {
    return std::vector<std::string>(static_cast<std::size_t>(count), std::string(1 << 20, 'x'));
}

class DriveFaultsTest : public testing::Test {
protected:
    void SetUp() override {
        if (const std::string reason = test::FatDrivesUnavailable(); !reason.empty()) {
            GTEST_SKIP() << reason;
        }
    }

    test::TempFolder m_folder{"kalmo-drives-"};
};

TEST_F(DriveFaultsTest, FullCardKeepsTheOldFileAndLeavesNothing) {
    FatDrive drive(m_folder.Path() / "nav", 1024);
    drive.Prepare({"ITN"}, {"ITN/Tour.itn"});
    drive.Mount();
    const std::string folder = drive.Path("ITN");
    const std::string before = ReadAll(drive.Path("ITN/Tour.itn"));
    ASSERT_FALSE(before.empty());

    const DriveWriteResult result = WriteDriveFile(folder, "Tour.itn", Megabytes(2));
    EXPECT_EQ(result.status, DriveWriteResult::Status::Failed);
    // The kernel's FAT says ENOSPC; fusefat fills the image with a short write and refuses the next one with
    // EPERM. Either way the system's own error reaches the user.
    EXPECT_TRUE(result.error == ENOSPC || result.error == EPERM) << result.error;
    EXPECT_EQ(ReadAll(drive.Path("ITN/Tour.itn")), before);
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"Tour.itn"});
    // The space is free again: a file that fits is written.
    EXPECT_TRUE(WriteDriveFile(folder, "Tour.itn", {"867514|4820958|Ulm|4|\r\n"}).Written());
    EXPECT_EQ(drive.Eject(), 0);
}

// Pulled while a large itinerary is being written: the write fails instead of hanging, and the drive,
// plugged in again, holds the old file under the final name, never a cut one.
TEST_F(DriveFaultsTest, PulledDuringALargeWrite) {
    FatDrive drive(m_folder.Path() / "nav", 128 * 1024);
    drive.Prepare({"ITN"}, {"ITN/Tour.itn"});
    drive.Mount();
    const std::string folder = drive.Path("ITN");
    const std::string before = ReadAll(drive.Path("ITN/Tour.itn"));

    // Pulled once the temporary file holds a few megabytes: well inside the write of 96.
    std::atomic<bool> written{false};
    std::thread puller([&] {
        while (!written) {
            std::error_code error;
            for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
                if (entry.path().filename().string().starts_with("~") &&
                    entry.file_size(error) > (4u << 20)) {
                    drive.Pull();
                    return;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    const DriveWriteResult result = WriteDriveFile(folder, "Tour.itn", Megabytes(96));
    written = true;
    puller.join();
    EXPECT_EQ(result.status, DriveWriteResult::Status::Failed);
    EXPECT_EQ(result.error, ENOTCONN);

    drive.UnmountLazily();
    drive.Mount();
    EXPECT_EQ(ReadAll(drive.Path("ITN/Tour.itn")), before);
    EXPECT_EQ(drive.Eject(), 0);
}

} // namespace
} // namespace kalmo
