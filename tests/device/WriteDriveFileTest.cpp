// Writing and deleting files in a navigator's folder, on a plain folder standing in for the drive. The same
// on a real FAT drive, with its faults, is in DriveFaultsTest.
#include "device/WriteDriveFile.h"

#include "platform/FileSystem.h"
#include "tests/device/CaseLabel.h"
#include "tests/support/TempFolder.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace kalmo {
namespace {

namespace fs = std::filesystem;

// Binary mode, so "\r\n" and zero bytes are compared exactly as written.
std::string ReadAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Sorted, so comparisons do not depend on the order the directory lists its entries.
std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Each test gets its own temporary drive folder with an ITN folder inside it.
class WriteDriveFileTest : public testing::Test {
protected:
    WriteDriveFileTest() { fs::create_directory(m_itn); }

    std::string Folder() const { return m_itn.string(); }

    const test::TempFolder m_drive{"kalmo-drive-"};
    // Declared after m_drive, so it is initialised after m_drive and can use its path. Swapping
    // the two members would read an unconstructed folder.
    const fs::path m_itn = m_drive.Path() / "ITN";
};

TEST_F(WriteDriveFileTest, PiecesArriveWholeAndReplaceTheOldFile) {
    std::ofstream(m_itn / "Tour.itn") << "old file, longer than the new one\r\n";
    // The empty piece must add nothing, and the six-byte piece keeps its zero byte. The old file
    // is longer than the new content, so comparing the whole file also shows that none of its tail
    // survives.
    const std::vector<std::string> pieces = {"867514|4820958|Ulm|4|\r\n", "", std::string("a\0b|\r\n", 6)};
    const DriveWriteResult result = WriteDriveFile(Folder(), "Tour.itn", pieces);
    ASSERT_TRUE(result.Written()) << result.error;
    EXPECT_EQ(ReadAll(m_itn / "Tour.itn"), pieces[0] + pieces[2]);
    // No temporary file is left beside it.
    EXPECT_EQ(Entries(m_itn), std::vector<std::string>{"Tour.itn"});
}

// With ITN removed, the write fails with ENOENT and the drive folder stays empty: the missing
// folder is not created again.
TEST_F(WriteDriveFileTest, AFolderThatWentFailsAndLeavesNothing) {
    fs::remove(m_itn);
    const DriveWriteResult result = WriteDriveFile(Folder(), "Tour.itn", {"x\r\n"});
    EXPECT_EQ(result.status, DriveWriteResult::Status::Failed);
    EXPECT_EQ(result.error, ENOENT);
    EXPECT_FALSE(DriveWriteFailureText(result).empty());
    EXPECT_TRUE(fs::is_empty(m_drive.Path()));
}

struct NameCase {
    const char* label;
    std::string name;
    bool accepted;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.label;
}

class DriveNameTest : public WriteDriveFileTest, public testing::WithParamInterface<NameCase> {};

// A refused name is refused before anything reaches the drive, so the window can tell the user once.
TEST_P(DriveNameTest, AcceptedOrRefusedBeforeWriting) {
    // DriveAcceptsFile and WriteDriveFile must agree on every name. For a refused name, the drive
    // must still hold only ITN, so even "a/b.itn" creates no folder.
    const NameCase& c = GetParam();
    EXPECT_EQ(DriveAcceptsFile(Folder(), c.name), c.accepted);
    const DriveWriteResult result = WriteDriveFile(Folder(), c.name, {"x\r\n"});
    if (c.accepted) {
        EXPECT_TRUE(result.Written()) << result.error;
        EXPECT_EQ(Entries(m_itn).size(), 1u);
    } else {
        EXPECT_EQ(result.status, DriveWriteResult::Status::NameRefused);
        EXPECT_TRUE(Entries(m_itn).empty());
        EXPECT_EQ(Entries(m_drive.Path()), std::vector<std::string>{"ITN"});
    }
}

// Device names are refused with an extension or with a blank before the dot, as in "Com1 .gpx".
// CON1 and COM0 are accepted. TooLong has 256 characters, while Long has 154.
INSTANTIATE_TEST_SUITE_P(
    Table, DriveNameTest,
    testing::Values(NameCase{"Plain", "Tour.itn", true}, NameCase{"Blanks", "Tour nach Ulm.gpx", true},
                    NameCase{"Umlaut", "M\xc3\xbcnchen.itn", true},
                    NameCase{"Long", std::string(150, 'a') + ".itn", true},
                    NameCase{"TooLong", std::string(252, 'a') + ".itn", false}, NameCase{"Empty", "", false},
                    NameCase{"Dot", ".", false}, NameCase{"DotDot", "..", false},
                    NameCase{"Slash", "a/b.itn", false}, NameCase{"Backslash", "a\\b.itn", false},
                    NameCase{"Colon", "a:b.itn", false}, NameCase{"Star", "a*.itn", false},
                    NameCase{"Question", "a?.itn", false}, NameCase{"Quote", "a\".itn", false},
                    NameCase{"Less", "a<.itn", false}, NameCase{"Greater", "a>.itn", false},
                    NameCase{"Bar", "a|.itn", false}, NameCase{"Tab", "a\tb.itn", false},
                    NameCase{"TrailingDot", "Tour.itn.", false},
                    NameCase{"TrailingBlank", "Tour.itn ", false}, NameCase{"Device", "CON", false},
                    NameCase{"DeviceWithExtension", "nul.itn", false},
                    NameCase{"DeviceWithBlank", "Com1 .gpx", false}, NameCase{"Port", "LPT9.itn", false},
                    NameCase{"NotQuiteADevice", "CON1.itn", true}, NameCase{"Com0", "COM0.itn", true}),
    test::CaseLabel());

// The limits of a name and a path, on the folder a navigator has.
TEST(DriveNameLimitTest, LongestNameAndPath) {
#ifdef _WIN32
    // "E:\ITN\" and the name: 259 characters in all, the most the system's calls take.
    EXPECT_TRUE(DriveAcceptsFile("E:\\ITN", std::string(248, 'a') + ".itn"));
    // "E:\ITN\" is 7 characters. A name of 249 + 4 makes 260 characters in all, one more than the
    // 259 accepted on the line above.
    EXPECT_FALSE(DriveAcceptsFile("E:\\ITN", std::string(249, 'a') + ".itn"));
#else
    // 251 + 4 = 255 bytes, the longest name accepted here.
    EXPECT_TRUE(DriveAcceptsFile("/media/x/ITN", std::string(251, 'a') + ".itn"));
    // FAT would count 130 characters, but Linux takes no name of more than 255 bytes.
    std::string name;
    // Each "ä" is two bytes in UTF-8, so 126 of them plus ".itn" make 256 bytes, though only 130
    // characters.
    for (int i = 0; i < 126; ++i) {
        name += "\xc3\xa4";
    }
    EXPECT_FALSE(DriveAcceptsFile("/media/x/ITN", name + ".itn"));
    // The folder path alone exceeds 4090 bytes, so even the short name "a.itn" is refused.
    EXPECT_FALSE(DriveAcceptsFile("/media/x/" + std::string(4090, 'd'), "a.itn"));
#endif
}

// DeleteDriveFile returns 0 or an errno value. It gives ENOENT once the file is gone and EISDIR
// for a folder, which stays. It gives EINVAL for names that leave the folder, for "." and "..",
// for an empty name and for an empty folder. outside.itn must survive all of these calls.
TEST_F(WriteDriveFileTest, DeletesOnlyARegularFileDirectlyInTheFolder) {
    std::ofstream(m_itn / "Tour.itn") << "x";
    std::ofstream(m_drive.Path() / "outside.itn") << "x";
    fs::create_directory(m_itn / "Sub.itn");

    EXPECT_EQ(DeleteDriveFile(Folder(), "Tour.itn"), 0);
    EXPECT_FALSE(fs::exists(m_itn / "Tour.itn"));
    EXPECT_EQ(DeleteDriveFile(Folder(), "Tour.itn"), ENOENT);
    EXPECT_EQ(DeleteDriveFile(Folder(), "Sub.itn"), EISDIR);
    EXPECT_TRUE(fs::exists(m_itn / "Sub.itn"));
    for (const char* name : {"../outside.itn", "..", ".", ""}) {
        EXPECT_EQ(DeleteDriveFile(Folder(), name), EINVAL) << name;
    }
    EXPECT_EQ(DeleteDriveFile("", "outside.itn"), EINVAL);
    EXPECT_TRUE(fs::exists(m_drive.Path() / "outside.itn"));
}

} // namespace
} // namespace kalmo
