// Writing an itinerary onto the stand-in handheld: the bytes that arrive, the calls made, and what is left
// after each fault.
#include "device/WriteDeviceFile.h"

#include "tests/device/CaseLabel.h"
#include "tests/device/DeviceTest.h"

#include <optional>

namespace kalmo {
namespace {

using Lines = std::vector<std::string>;

constexpr const char* Folder = "\\SD CARD\\ITN\\";

struct UploadCase {
    const char* label;
    std::string name; // below "\SD CARD\ITN\"
    const char* faults;
    std::optional<std::string> before; // the file's bytes before the upload
    Lines lines;
    bool result;
    std::string hostName;             // the file on the PC below "SD CARD/ITN/"
    std::optional<std::string> after; // its bytes after the upload; nothing when it must not exist
    std::string calls;                // the library calls, one letter each: Create Write cLose Delete
};

void PrintTo(const UploadCase& c, std::ostream* os) {
    *os << c.label;
}

// The trace of the stand-in as one letter per call.
std::string CallLetters(const std::string& trace) {
    std::string letters;
    std::size_t start = 0;
    while (start < trace.size()) {
        const std::size_t end = trace.find('\n', start);
        const std::string line = trace.substr(start, end - start);
        start = end + 1;
        if (line.rfind("CeCreateFile", 0) == 0) {
            letters += 'C';
        } else if (line.rfind("CeWriteFile", 0) == 0) {
            letters += 'W';
        } else if (line.rfind("CeCloseHandle", 0) == 0) {
            letters += 'L';
        } else if (line.rfind("CeDeleteFile", 0) == 0) {
            letters += 'D';
        } else {
            letters += '?';
        }
    }
    return letters;
}

class WriteDeviceFileTest : public test::DeviceTest, public testing::WithParamInterface<UploadCase> {};

TEST_P(WriteDeviceFileTest, WritesWholeOrLeavesNothing) {
    const UploadCase& c = GetParam();
    m_device.MakeFolder("SD CARD/ITN");
    if (c.before) {
        m_device.WriteFile("SD CARD/ITN/" + c.hostName, *c.before);
    }
    ASSERT_TRUE(m_standin.SetFaults(c.faults));

    EXPECT_EQ(WriteDeviceFile(Folder + c.name, c.lines), c.result);

    const std::string hostPath = "SD CARD/ITN/" + c.hostName;
    EXPECT_EQ(m_device.Exists(hostPath), c.after.has_value());
    if (c.after && m_device.Exists(hostPath)) {
        EXPECT_EQ(m_device.ReadFile(hostPath), *c.after);
    }
    EXPECT_EQ(CallLetters(m_standin.Trace()), c.calls);
}

const Lines ThreeLines = {"ab\r\n", "cd\r\n", "ef\r\n"};
const std::string LongName = std::string(260 - 13 - 4, 'n') + ".itn"; // the whole path: 260 units

INSTANTIATE_TEST_SUITE_P(
    Table, WriteDeviceFileTest,
    testing::Values(
        UploadCase{"ThreeLinesTwelveBytes", "Route.itn", "", std::nullopt, ThreeLines, true, "Route.itn",
                   "ab\r\ncd\r\nef\r\n", "CWWWL"},
        UploadCase{"ReplacesAnExistingFile",
                   "Route.itn",
                   "",
                   "an older and much longer itinerary\r\n",
                   {"x\r\n"},
                   true,
                   "Route.itn",
                   "x\r\n",
                   "CWL"},
        UploadCase{"ReplacesTheFileOfAnotherLetterCase",
                   "ROUTE.ITN",
                   "",
                   "old\r\n",
                   {"x\r\n"},
                   true,
                   "Route.itn",
                   "x\r\n",
                   "CWL"},
        UploadCase{"EmptyListMakesAnEmptyFile", "Leer.itn", "", std::nullopt, {}, true, "Leer.itn", "", "CL"},
        UploadCase{"UmlautName",
                   test::Narrow(u"W\u00fcrzburg.itn"),
                   "",
                   std::nullopt,
                   {"a\r\n"},
                   true,
                   "W\xc3\xbcrzburg.itn",
                   "a\r\n",
                   "CWL"},
        UploadCase{"Latin1NameReachesTheSameFile",
                   "W\xfcrzburg.itn",
                   "",
                   std::nullopt,
                   {"a\r\n"},
                   true,
                   "W\xc3\xbcrzburg.itn",
                   "a\r\n",
                   "CWL"},
        UploadCase{
            "PathOfExactly260Units", LongName, "", std::nullopt, {"a\r\n"}, true, LongName, "a\r\n", "CWL"},
        // Refused rather than cut to another name; nothing reaches the handheld.
        UploadCase{"PathOf261UnitsIsRefused",
                   "n" + LongName,
                   "",
                   std::nullopt,
                   {"a\r\n"},
                   false,
                   LongName,
                   std::nullopt,
                   ""},
        UploadCase{"CreateFails", "Route.itn", "create", std::nullopt, ThreeLines, false, "Route.itn",
                   std::nullopt, "C"},
        UploadCase{"CreateFailsOldFileStays", "Route.itn", "create", "old\r\n", ThreeLines, false,
                   "Route.itn", "old\r\n", "C"},
        // The second of three writes fails: the partly written file is removed from the handheld.
        UploadCase{"SecondWriteFails", "Route.itn", "write=2", std::nullopt, ThreeLines, false, "Route.itn",
                   std::nullopt, "CWWLD"},
        UploadCase{"FirstWriteFails", "Route.itn", "write=1", "old\r\n", ThreeLines, false, "Route.itn",
                   std::nullopt, "CWLD"},
        // When the handheld refuses the deletion too, the upload still reports its failure.
        UploadCase{"WriteAndDeleteFail", "Route.itn", "write=3,delete", std::nullopt, ThreeLines, false,
                   "Route.itn", "ab\r\ncd\r\n", "CWWWLD"},
        UploadCase{"ParentFolderIsRefused", "..\\Route.itn", "", std::nullopt, ThreeLines, false,
                   "../Route.itn", std::nullopt, "C"}),
    test::CaseLabel());

using UploadTest = test::DeviceTest;

TEST_F(UploadTest, MissingFolderCreatesNothing) {
    EXPECT_FALSE(WriteDeviceFile("\\SD CARD\\ITN\\Route.itn", ThreeLines));
    EXPECT_FALSE(m_device.Exists("SD CARD"));
    EXPECT_EQ(CallLetters(m_standin.Trace()), "C");
}

} // namespace
} // namespace kalmo

namespace kalmo {
namespace {

TEST(DeviceAcceptsFileTest, RefusesNamesTheHandheldCannotHold) {
    const struct {
        std::string name;
        bool accepted;
    } cases[] = {
        {"Route.itn", true},
        {"a.b c-\xc3\xa4.itn", true},
        {std::string(260 - 13, 'x'), true}, // "\SD CARD\ITN\" and the name: 260 characters exactly
        {std::string(260 - 12, 'x'), false},
        {"", false},
        {"a:b.itn", false},
        {"a\\b.itn", false},
        {"a|b.itn", false},
        {"a?b.itn", false},
        {"a\tb.itn", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DeviceAcceptsFile("\\SD CARD\\ITN", c.name), c.accepted);
    }
}

} // namespace
} // namespace kalmo
