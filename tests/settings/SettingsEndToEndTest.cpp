// Kalmo and RAPI.DLL copied into a folder of their own and started from there, as a user does: the settings
// file appears beside the program at the end of the first run, and the next run watches the folder stored in
// it.

#include "tests/settings/SettingsFolder.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>

namespace kalmo {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string Route =
    "Start bei Abzweig (840305,4812345) Ulm.\r\nZiel bei Rathaus (1053420,4822000) Augsburg.\r\n";
const std::string Itinerary = "867514|4820958|Ulm|0|\r\n1089500|4836667|Augsburg|2|\r\n";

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

class SettingsEndToEndTest : public test::SettingsFolder {
protected:
    SettingsEndToEndTest() {
        fs::copy_file(KALMO_PROGRAM, m_dir / "Kalmo");
        fs::copy_file(KALMO_RAPI, m_dir / "RAPI.DLL");
        fs::create_directories(m_dir / "Eigene Dateien");
        fs::create_directories(DeviceFolder());
        fs::create_directory(m_dir / "runtime");
        fs::permissions(m_dir / "runtime", fs::perms::owner_all);
    }
    ~SettingsEndToEndTest() override {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    fs::path DeviceFolder() const { return m_dir / "handheld" / "SD CARD" / "ITN"; }

    void Start() {
        m_pid = ::fork();
        ASSERT_GE(m_pid, 0);
        if (m_pid == 0) {
            if (::chdir(m_dir.c_str()) != 0) {
                ::_exit(126);
            }
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("XDG_RUNTIME_DIR", (m_dir / "runtime").c_str(), 1);
            ::setenv("RAPI_DEVICE_ROOT", (m_dir / "handheld").c_str(), 1);
            ::unsetenv("RAPI_FAULTS");
            ::unsetenv("RAPI_CONNECT_DELAY_MS");
            ::execl((m_dir / "Kalmo").c_str(), "Kalmo", static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }

    // The planner saves the route list into folder again and again until the program, which may still be
    // starting, has carried it to the handheld.
    void CarryRouteFrom(const fs::path& folder) {
        const fs::path itinerary = DeviceFolder() / "Route.itn";
        fs::remove(itinerary);
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (ReadBytes(itinerary) != Itinerary && std::chrono::steady_clock::now() < deadline) {
            WriteBytes(folder / "Route.txt", Route);
            for (int i = 0; i < 30 && ReadBytes(itinerary) != Itinerary; ++i) {
                std::this_thread::sleep_for(50ms);
            }
            ASSERT_EQ(::waitpid(m_pid, nullptr, WNOHANG), 0) << "Kalmo ended by itself";
        }
        ASSERT_EQ(ReadBytes(itinerary), Itinerary) << "the route list in " << folder << " did not arrive";
    }

    // Closes the program as the session does at log-out, and waits a bounded time for its normal end.
    void Terminate() {
        ASSERT_EQ(::kill(m_pid, SIGTERM), 0);
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        int status = 0;
        pid_t ended = 0;
        while ((ended = ::waitpid(m_pid, &status, WNOHANG)) == 0 &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
        }
        ASSERT_EQ(ended, m_pid) << "Kalmo did not end";
        m_pid = -1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    }

    pid_t m_pid = -1;
};

TEST_F(SettingsEndToEndTest, TheFirstRunLeavesTheSettingsFileAndTheNextRunWatchesTheStoredFolder) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(CarryRouteFrom(m_dir / "Eigene Dateien"));
    ASSERT_NO_FATAL_FAILURE(Terminate());
    // The program's screen size and resolution are read back from the file; everything else is fixed.
    const std::string written = ReadBytes(IniPath());
    const std::string dpi = Between(written, "PixelsPerInch=", "\r\n");
    const std::string size = Between(written, "MinMaxPos(", ")");
    EXPECT_EQ(written, FirstRunFile(dpi, size));
    EXPECT_TRUE(!dpi.empty() && dpi.find_first_not_of("0123456789") == std::string::npos) << dpi;
    EXPECT_TRUE(size.find('x') != std::string::npos &&
                size.find_first_not_of("0123456789x") == std::string::npos)
        << size;

    const fs::path stored = m_dir / "Weglisten";
    fs::create_directory(stored);
    WriteBytes(IniPath(), "[Mainform]\r\nCB_DaveruroroPfad_Text=" + stored.string() + "\r\n");
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(CarryRouteFrom(stored));
    ASSERT_NO_FATAL_FAILURE(Terminate());
    EXPECT_NE(ReadBytes(IniPath()).find("\r\nCB_DaveruroroPfad_Text=" + stored.string() + "\r\n"),
              std::string::npos);
}

TEST_F(SettingsEndToEndTest, ASettingsFileThatCannotBeReadStaysAsItIs) {
    fs::create_directory(IniPath());
    WriteBytes(IniPath() / "inside", "x");
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(CarryRouteFrom(m_dir / "Eigene Dateien"));
    ASSERT_NO_FATAL_FAILURE(Terminate());
    EXPECT_EQ(ReadBytes(IniPath() / "inside"), "x");
}

} // namespace
} // namespace kalmo
