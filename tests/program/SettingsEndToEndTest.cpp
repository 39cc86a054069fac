// Kalmo and RAPI.DLL copied into a folder of their own and started from there, as a user does: the settings
// file appears beside the program at the end of the first run, and the next run watches the folder stored in
// it.

#include "tests/support/KalmoProcess.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace kalmo::test {
namespace {

namespace fs = std::filesystem;

// The text between the first begin and the end behind it, or empty.
std::string Between(const std::string& text, const std::string& begin, const std::string& end) {
    const std::size_t from = text.find(begin);
    const std::size_t to = from == std::string::npos ? from : text.find(end, from + begin.size());
    return to == std::string::npos ? "" : text.substr(from + begin.size(), to - from - begin.size());
}

std::string FirstRunFile(const std::string& dpi, const std::string& size) {
    std::string text = "[Mainform]\r\nFormVersion=0\r\nShowCmd=1\r\nFlags=0\r\n";
    text += "PixelsPerInch=" + dpi + "\r\n";
    text += "MinMaxPos(" + size + ")=-1,-1,-1,-1\r\nMinMaxPos=-1,-1,-1,-1\r\n";
    text += "NormPos(" + size + ")=0,0,576,620\r\nNormPos=0,0,576,620\r\n";
    text += "CB_DaveruroroPfad_Text=Eigene Dateien\r\n\r\n";
    return text;
}

class SettingsEndToEndTest : public testing::Test {
protected:
    SettingsEndToEndTest() { fs::create_directories(m_kalmo.SdCard()); }

    // The planner saves the route list into folder; the program carries it to the handheld.
    void CarryRouteFrom(const fs::path& folder) {
        const fs::path itinerary = m_kalmo.SdCard() / "Route.itn";
        fs::remove(itinerary);
        WriteFile(folder / "Route.txt", Route);
        ASSERT_TRUE(WaitFor([&] { return ReadFile(itinerary) == Itinerary; }, 20s))
            << "the route list in " << folder << " did not arrive";
    }
    void Terminate() {
        const int status = m_kalmo.Stop(SIGTERM);
        ASSERT_NE(status, -1) << "Kalmo did not end";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    }

    KalmoProcess m_kalmo;
};

TEST_F(SettingsEndToEndTest, TheFirstRunLeavesTheSettingsFileAndTheNextRunWatchesTheStoredFolder) {
    ASSERT_NO_THROW(m_kalmo.Start());
    ASSERT_NO_FATAL_FAILURE(CarryRouteFrom(m_kalmo.RouteFolder()));
    ASSERT_NO_FATAL_FAILURE(Terminate());
    // The program's screen size and resolution are read back from the file; everything else is fixed.
    const std::string written = ReadFile(m_kalmo.SettingsFile());
    const std::string dpi = Between(written, "PixelsPerInch=", "\r\n");
    const std::string size = Between(written, "MinMaxPos(", ")");
    EXPECT_EQ(written, FirstRunFile(dpi, size));
    EXPECT_TRUE(!dpi.empty() && dpi.find_first_not_of("0123456789") == std::string::npos) << dpi;
    EXPECT_TRUE(size.find('x') != std::string::npos &&
                size.find_first_not_of("0123456789x") == std::string::npos)
        << size;

    const fs::path stored = m_kalmo.Folder() / "Weglisten";
    fs::create_directory(stored);
    WriteFile(m_kalmo.SettingsFile(), "[Mainform]\r\nCB_DaveruroroPfad_Text=" + stored.string() + "\r\n");
    ASSERT_NO_THROW(m_kalmo.Start(stored));
    ASSERT_NO_FATAL_FAILURE(CarryRouteFrom(stored));
    ASSERT_NO_FATAL_FAILURE(Terminate());
    EXPECT_NE(ReadFile(m_kalmo.SettingsFile()).find("\r\nCB_DaveruroroPfad_Text=" + stored.string() + "\r\n"),
              std::string::npos);
}

// An editor that saves "UTF-8 with BOM" puts three bytes in front of "[Mainform]": the stored folder is still
// watched, and still stored at the end, behind the same mark.
TEST_F(SettingsEndToEndTest, ASettingsFileWithAByteOrderMarkKeepsItsFolder) {
    const fs::path stored = m_kalmo.Folder() / "Touren";
    fs::create_directory(stored);
    WriteFile(m_kalmo.SettingsFile(),
              "\xEF\xBB\xBF[Mainform]\r\nCB_DaveruroroPfad_Text=" + stored.string() + "\r\n");
    ASSERT_NO_THROW(m_kalmo.Start(stored));
    ASSERT_NO_FATAL_FAILURE(CarryRouteFrom(stored));
    ASSERT_NO_FATAL_FAILURE(Terminate());
    const std::string written = ReadFile(m_kalmo.SettingsFile());
    EXPECT_EQ(written.rfind("\xEF\xBB\xBF[Mainform]\r\n", 0), 0u) << written;
    EXPECT_NE(written.find("\r\nCB_DaveruroroPfad_Text=" + stored.string() + "\r\n"), std::string::npos)
        << written;
}

TEST_F(SettingsEndToEndTest, ASettingsFileThatCannotBeReadStaysAsItIs) {
    fs::create_directory(m_kalmo.SettingsFile());
    WriteFile(m_kalmo.SettingsFile() / "inside", "x");
    ASSERT_NO_THROW(m_kalmo.Start());
    ASSERT_NO_FATAL_FAILURE(CarryRouteFrom(m_kalmo.RouteFolder()));
    ASSERT_NO_FATAL_FAILURE(Terminate());
    EXPECT_EQ(ReadFile(m_kalmo.SettingsFile() / "inside"), "x");
}

// At the end there is no window any more: a settings file that cannot be written (here: a link into a folder
// that does not exist, which stops root too) is told on standard error, and the program ends normally.
TEST_F(SettingsEndToEndTest, ASettingsFileThatCannotBeWrittenIsToldOnStandardError) {
    fs::create_symlink(m_kalmo.Folder() / "fehlt" / "Kalmo.ini", m_kalmo.SettingsFile());
    ASSERT_NO_THROW(m_kalmo.Start());
    ASSERT_NO_FATAL_FAILURE(Terminate());
    EXPECT_EQ(m_kalmo.ErrorOutput().rfind("Kalmo: Einstellungsdatei " + m_kalmo.SettingsFile().string() +
                                              " kann nicht geschrieben werden. ",
                                          0),
              0u)
        << m_kalmo.ErrorOutput();
    EXPECT_TRUE(fs::is_symlink(m_kalmo.SettingsFile()));
}

} // namespace
} // namespace kalmo::test
