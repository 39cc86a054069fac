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
    OutputFormat format;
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
    testing::Values(DriveCase{"Itn", {"ITN"}, {}, "ITN", OutputFormat::Itinerary},
                    DriveCase{"ItnInSmallLetters", {"itn"}, {}, "itn", OutputFormat::Itinerary},
                    DriveCase{"GarminGpx", {"Garmin/GPX"}, {}, "Garmin/GPX", OutputFormat::Gpx},
                    DriveCase{"GarminGpxInOtherCases", {"GARMIN/gpx"}, {}, "GARMIN/gpx", OutputFormat::Gpx},
                    DriveCase{"BothTakesItn", {"Garmin/GPX", "ITN"}, {}, "ITN", OutputFormat::Itinerary},
                    DriveCase{"GarminWithoutGpx", {"Garmin/Other"}, {}, "", OutputFormat::Itinerary},
                    DriveCase{"GpxNotBelowGarmin", {"GPX", "Other/ITN"}, {}, "", OutputFormat::Itinerary},
                    DriveCase{"ItnIsAFile", {}, {"ITN"}, "", OutputFormat::Itinerary},
                    DriveCase{"GpxIsAFile", {"Garmin"}, {"Garmin/GPX"}, "", OutputFormat::Itinerary},
                    DriveCase{"LongerName", {"ITNS", "xITN"}, {}, "", OutputFormat::Itinerary},
                    DriveCase{"Neither", {"DCIM", "Music"}, {"ITN.txt"}, "", OutputFormat::Itinerary}),
    test::CaseLabel());

TEST(NavigatorFolderTest, MissingRootIsNoNavigator) {
    const test::TempFolder parent("kalmo-drive-");
    EXPECT_EQ(FindNavigatorFolder((parent.Path() / "gone").string()).path, "");
    EXPECT_EQ(FindNavigatorFolder("").path, "");
}

} // namespace
} // namespace kalmo
