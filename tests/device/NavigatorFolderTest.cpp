// Which folder of a drive a navigator reads, on plain folders standing in for drives.
#include "device/NavigatorFolder.h"

#include "device/GarminDevice.h"
#include "platform/FileSystem.h"
#include "tests/device/CaseLabel.h"
#include "tests/support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <utility>

namespace kalmo {
namespace {

// One row of the drive table: the folders and files are made below a fresh folder that stands for
// the drive's root, and folder and format are what FindNavigatorFolder must report. Rows where
// nothing is found still expect Itinerary, so the format is checked in every case, not only when a
// folder is found.
struct DriveCase {
    const char* label;
    // Made with create_directories, so "Garmin/GPX" makes both levels in one entry.
    std::vector<std::string> folders; // below the drive's root, "/" between levels
    // Each file holds just "x"; rows use files named like a navigator folder to check that only
    // folders count.
    std::vector<std::string> files;
    std::string folder; // what is found, "/" between levels; empty for none
    OutputFormat format;
};

// Google Test prints a failing parameter through this, so a failure shows the row's label instead
// of a dump of its bytes.
void PrintTo(const DriveCase& c, std::ostream* os) {
    *os << c.label;
}

class NavigatorFolderTest : public testing::TestWithParam<DriveCase> {};

TEST_P(NavigatorFolderTest, Found) {
    const DriveCase& c = GetParam();
    // Each row gets a folder of its own, so no row sees the folders of another.
    const test::TempFolder drive("kalmo-drive-");
    for (const std::string& folder : c.folders) {
        std::filesystem::create_directories(drive.Path() / folder);
    }
    for (const std::string& file : c.files) {
        // The temporary stream closes at the end of the statement, so the file is on disk before
        // the search runs.
        std::ofstream(drive.Path() / file) << "x";
    }
    const std::string root = drive.Path().string();
    const NavigatorFolder found = FindNavigatorFolder(root);
    EXPECT_EQ(found.format, c.format);
    // An empty expected folder means the drive is no navigator, and the reported path must then be
    // the empty string.
    if (c.folder.empty()) {
        EXPECT_EQ(found.path, "");
    } else {
        // make_preferred turns "/" into the platform's separator, so on Windows "GARMIN/gpx" is
        // compared as "GARMIN\gpx". The letters stay as they were made: the folder is reported as
        // spelt on the drive, not as searched for.
        EXPECT_EQ(found.path, (drive.Path() / c.folder).make_preferred().string());
    }
}

// The rows cover letter case, ITN taken over Garmin/GPX when both are there, names that only look
// alike (ITNS, xITN, ITN.txt), a file where a folder is looked for, and GPX or ITN one level too
// deep.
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

// A Garmin's description of itself names the folder it takes GPX files in: that folder when it is there,
// else Garmin/GPX as on any Garmin. What does not lead below the drive's root, goes out of the unit, or is no
// description is passed over.
struct DescriptionCase {
    const char* label;
    std::vector<std::string> folders;
    // Written as it stands, so a row can leave the document unfinished or add a DOCTYPE before it.
    std::string description; // Garmin/GarminDevice.xml; its DataType elements in a Device document
    // Relative to the drive's root, "/" between levels; empty when no folder is expected.
    std::string folder;      // what is found
};

void PrintTo(const DescriptionCase& c, std::ostream* os) {
    *os << c.label;
}

// Builds one DataType element. For example, GpsData("Garmin/NewFiles", "InputToUnit") gives an
// entry named GPSData with path Garmin/NewFiles, extension GPX and direction InputToUnit.
std::string GpsData(const std::string& path, const std::string& direction,
                    const std::string& extension = "GPX", const std::string& name = "GPSData") {
    return "<DataType><Name>" + name +
           "</Name><File><Identifier>x</Identifier>"
           "<Location><Path>" +
           path + "</Path><FileExtension>" + extension + "</FileExtension></Location><TransferDirection>" +
           direction + "</TransferDirection></File></DataType>";
}

class GarminDescriptionTest : public testing::TestWithParam<DescriptionCase> {};

TEST_P(GarminDescriptionTest, NamesTheFolder) {
    const DescriptionCase& c = GetParam();
    const test::TempFolder drive("kalmo-drive-");
    // Garmin is made for every row so that the description has a folder to be written into.
    std::filesystem::create_directories(drive.Path() / "Garmin");
    for (const std::string& folder : c.folders) {
        std::filesystem::create_directories(drive.Path() / folder);
    }
    // Binary, so the "\r\n" in Head and Tail reach the file unchanged on every platform.
    std::ofstream(drive.Path() / "Garmin" / "GarminDevice.xml", std::ios::binary) << c.description;
    const NavigatorFolder found = FindNavigatorFolder(drive.Path().string());
    if (c.folder.empty()) {
        EXPECT_EQ(found.path, "");
    } else {
        EXPECT_EQ(found.path, (drive.Path() / c.folder).make_preferred().string());
        // The format is checked only when a folder is found; for a drive with no navigator only
        // the empty path is checked.
        EXPECT_EQ(found.format, OutputFormat::Gpx);
    }
}

// Head opens Device and MassStorageMode and Tail closes them; a row that leaves Tail out gives a
// document that is not well formed.
const std::string Head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                         "<Device xmlns=\"http://www.garmin.com/xmlschemas/GarminDevice/v2\">"
                         "<Model><Description>Navi</Description></Model><MassStorageMode>";
const std::string Tail = "</MassStorageMode></Device>\r\n";

// Rows traced: in NewFiles the OutputFromUnit entry is passed over and the InputToUnit one is
// taken. In FirstOfGpsDataOnly the FitnessCourses entry is skipped by its name, and of the two
// GPSData entries the first wins. Rows whose entry is refused or whose folder is missing expect
// Garmin/GPX, and NeitherFolder expects nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, GarminDescriptionTest,
    testing::Values(DescriptionCase{"NewFiles",
                                    {"Garmin/NewFiles", "Garmin/GPX"},
                                    Head + GpsData("Garmin/GPX", "OutputFromUnit") +
                                        GpsData("Garmin/NewFiles", "InputToUnit") + Tail,
                                    "Garmin/NewFiles"},
                    DescriptionCase{"NoGpxFolderNeeded",
                                    {"Garmin/NewFiles"},
                                    Head + GpsData("Garmin/NewFiles", "InputToUnit") + Tail,
                                    "Garmin/NewFiles"},
                    DescriptionCase{"InputOutputInOtherCases",
                                    {"Garmin/newfiles"},
                                    Head + GpsData(" GARMIN\\NewFiles ", "InputOutput", "gpx") + Tail,
                                    "Garmin/newfiles"},
                    DescriptionCase{"FirstOfGpsDataOnly",
                                    {"Garmin/Courses", "Garmin/GPX", "Garmin/NewFiles"},
                                    Head + GpsData("Garmin/Courses", "InputToUnit", "GPX", "FitnessCourses") +
                                        GpsData("Garmin/NewFiles", "InputToUnit") +
                                        GpsData("Garmin/GPX", "InputToUnit") + Tail,
                                    "Garmin/NewFiles"},
                    DescriptionCase{"FolderNotThere",
                                    {"Garmin/GPX"},
                                    Head + GpsData("Garmin/NewFiles", "InputToUnit") + Tail,
                                    "Garmin/GPX"},
                    DescriptionCase{"OutOfTheUnitOnly",
                                    {"Garmin/GPX", "Garmin/Current"},
                                    Head + GpsData("Garmin/Current", "OutputFromUnit") + Tail,
                                    "Garmin/GPX"},
                    DescriptionCase{"OtherExtension",
                                    {"Garmin/GPX", "Garmin/Fit"},
                                    Head + GpsData("Garmin/Fit", "InputToUnit", "FIT") + Tail,
                                    "Garmin/GPX"},
                    DescriptionCase{"UpwardPath",
                                    {"Garmin/GPX", "Garmin/NewFiles"},
                                    Head + GpsData("Garmin/../Garmin/NewFiles", "InputToUnit") + Tail,
                                    "Garmin/GPX"},
                    DescriptionCase{"AbsolutePath",
                                    {"Garmin/GPX", "Garmin/NewFiles"},
                                    Head + GpsData("/Garmin/NewFiles", "InputToUnit") + Tail,
                                    "Garmin/GPX"},
                    DescriptionCase{"NotWellFormed",
                                    {"Garmin/GPX", "Garmin/NewFiles"},
                                    Head + GpsData("Garmin/NewFiles", "InputToUnit"),
                                    "Garmin/GPX"},
                    DescriptionCase{"Entities",
                                    {"Garmin/GPX", "Garmin/NewFiles"},
                                    "<!DOCTYPE Device [<!ENTITY p \"Garmin/NewFiles\">]>" + Head +
                                        GpsData("&p;", "InputToUnit") + Tail,
                                    "Garmin/GPX"},
                    DescriptionCase{"NeitherFolder",
                                    {"Garmin/Other"},
                                    Head + GpsData("Garmin/NewFiles", "InputToUnit") + Tail,
                                    ""}),
    test::CaseLabel());

// The path a description names is taken only below the drive's root, as folders; a description too large to
// be one is not read.
TEST(GarminDescriptionTest, PathsStayBelowTheRoot) {
    const test::TempFolder drive("kalmo-drive-");
    const std::string file = (drive.Path() / "GarminDevice.xml").string();
    // Rewrites the same file on each call (trunc) with a single entry for the path, then returns
    // what GarminGpxInputPath makes of it.
    const auto named = [&](const std::string& path) {
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            << Head << GpsData(path, "InputToUnit") << Tail;
        return GarminGpxInputPath(file);
    };
    // Backslashes become "/", a trailing separator is dropped and a doubled one collapses. Paths
    // with "." or "..", a leading separator, a drive letter, an empty path or a 2000-character
    // name give nullopt.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"Garmin/NewFiles", "Garmin/NewFiles"},
        {"Garmin\\NewFiles\\", "Garmin/NewFiles"},
        {"Garmin//GPX", "Garmin/GPX"},
        {"Garmin/../x", std::nullopt},
        {"..\\x", std::nullopt},
        {"Garmin/./GPX", std::nullopt},
        {"/Garmin", std::nullopt},
        {"\\Garmin", std::nullopt},
        {"C:Garmin", std::nullopt},
        {"", std::nullopt},
        {"Garmin/" + std::string(2000, 'x'), std::nullopt}};
    for (const auto& [path, expected] : cases) {
        // Names the path in any failure, since every case shares one assertion.
        SCOPED_TRACE(path);
        EXPECT_EQ(named(path), expected);
    }
    // A comment of 2 MB (2 << 20 bytes) ahead of an entry that is otherwise accepted: the file is
    // too large to be read, so the result is nullopt.
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << Head << "<!--" << std::string(2 << 20, 'x') << "-->" << GpsData("Garmin/NewFiles", "InputToUnit")
        << Tail;
    EXPECT_EQ(GarminGpxInputPath(file), std::nullopt);
}

TEST(NavigatorFolderTest, MissingRootIsNoNavigator) {
    const test::TempFolder parent("kalmo-drive-");
    // A root that does not exist and an empty root both yield the empty path; neither test expects
    // an exception.
    EXPECT_EQ(FindNavigatorFolder((parent.Path() / "gone").string()).path, "");
    EXPECT_EQ(FindNavigatorFolder("").path, "");
}

} // namespace
} // namespace kalmo
