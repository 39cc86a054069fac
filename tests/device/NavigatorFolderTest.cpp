// Which folder of a drive a navigator reads, on plain folders standing in for drives.
#include "device/NavigatorFolder.h"

#include "platform/FileSystem.h"
#include "tests/device/CaseLabel.h"
#include "tests/support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace kalmo {
namespace {

struct DriveCase {
    const char* label;
    std::vector<std::string> folders; // below the drive's root, "/" between levels
    std::vector<std::string> files;
    std::string folder; // what is found, "/" between levels; empty for none
    DriveFormat format;
};

void PrintTo(const DriveCase& c, std::ostream* os) {
    *os << c.label;
}

class NavigatorFolderTest : public testing::TestWithParam<DriveCase> {};

TEST_P(NavigatorFolderTest, Found) {
    const DriveCase& c = GetParam();
    const test::TempFolder drive("kalmo-drive-");
    for (const std::string& folder : c.folders) {
        std::filesystem::create_directories(drive.Path() / folder);
    }
    for (const std::string& file : c.files) {
        std::ofstream(drive.Path() / file) << "x";
    }
    const std::string root = drive.Path().string();
    const NavigatorFolder found = FindNavigatorFolder(root);
    EXPECT_EQ(found.format, c.format);
    if (c.folder.empty()) {
        EXPECT_EQ(found.path, "");
    } else {
        EXPECT_EQ(found.path, (drive.Path() / c.folder).make_preferred().string());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, NavigatorFolderTest,
    testing::Values(DriveCase{"Itn", {"ITN"}, {}, "ITN", DriveFormat::Itinerary},
                    DriveCase{"ItnInSmallLetters", {"itn"}, {}, "itn", DriveFormat::Itinerary},
                    DriveCase{"GarminGpx", {"Garmin/GPX"}, {}, "Garmin/GPX", DriveFormat::Gpx},
                    DriveCase{"GarminGpxInOtherCases", {"GARMIN/gpx"}, {}, "GARMIN/gpx", DriveFormat::Gpx},
                    DriveCase{"BothTakesItn", {"Garmin/GPX", "ITN"}, {}, "ITN", DriveFormat::Itinerary},
                    DriveCase{"GarminWithoutGpx", {"Garmin/Other"}, {}, "", DriveFormat::None},
                    DriveCase{"GpxNotBelowGarmin", {"GPX", "Other/ITN"}, {}, "", DriveFormat::None},
                    DriveCase{"ItnIsAFile", {}, {"ITN"}, "", DriveFormat::None},
                    DriveCase{"GpxIsAFile", {"Garmin"}, {"Garmin/GPX"}, "", DriveFormat::None},
                    DriveCase{"LongerName", {"ITNS", "xITN"}, {}, "", DriveFormat::None},
                    DriveCase{"Neither", {"DCIM", "Music"}, {"ITN.txt"}, "", DriveFormat::None}),
    test::CaseLabel());

TEST(NavigatorFolderTest, MissingRootIsNoNavigator) {
    const test::TempFolder parent("kalmo-drive-");
    EXPECT_EQ(FindNavigatorFolder((parent.Path() / "gone").string()).format, DriveFormat::None);
    EXPECT_EQ(FindNavigatorFolder("").format, DriveFormat::None);
}

} // namespace
} // namespace kalmo
