// Kalmo as the user starts it: from a folder that holds the route folder "Eigene Dateien" and the stand-in
// handheld "PocketPC". A route list written there arrives on the handheld as an itinerary, and each of the
// closing signals ends the program as its close box does.

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kalmo {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string Route =
    "Start bei Abzweig (840305,4812345) Ulm.\r\nZiel bei Rathaus (1053420,4822000) Augsburg.\r\n";
const std::string Itinerary = "867514|4820958|Ulm|0|\r\n1089500|4836667|Augsburg|2|\r\n";

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class EndToEndTest : public testing::TestWithParam<int> {
protected:
    EndToEndTest() {
        std::string pattern = (fs::temp_directory_path() / "kalmo-e2e-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp");
        }
        m_folder = pattern;
        // The program runs from a copy beside its library, so its settings file lands in this folder too.
        fs::copy_file(KALMO_PROGRAM, m_folder / "Kalmo");
        fs::copy_file(KALMO_RAPI, m_folder / "RAPI.DLL");
        fs::create_directories(m_folder / "Eigene Dateien");
        fs::create_directories(m_folder / "PocketPC" / "SD CARD" / "ITN");
        fs::create_directory(m_folder / "runtime");
        fs::permissions(m_folder / "runtime", fs::perms::owner_all);
    }
    ~EndToEndTest() override {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        fs::remove_all(m_folder);
    }

    void Start() {
        m_pid = ::fork();
        ASSERT_GE(m_pid, 0);
        if (m_pid == 0) {
            if (::chdir(m_folder.c_str()) != 0) {
                ::_exit(126);
            }
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("XDG_RUNTIME_DIR", (m_folder / "runtime").c_str(), 1);
            for (const char* name : {"RAPI_DEVICE_ROOT", "RAPI_FAULTS", "RAPI_CONNECT_DELAY_MS"}) {
                ::unsetenv(name);
            }
            ::execl((m_folder / "Kalmo").c_str(), "Kalmo", static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }

    // Waits a bounded time for the program to end; its wait status, or -1 while it still runs.
    int WaitForExit(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        do {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return status;
            }
            std::this_thread::sleep_for(10ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return -1;
    }

    fs::path m_folder;
    pid_t m_pid = -1;
};

TEST_P(EndToEndTest, RouteListArrivesAndTheSignalClosesTheWindow) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const fs::path route = m_folder / "Eigene Dateien" / "Route.txt";
    const fs::path itinerary = m_folder / "PocketPC" / "SD CARD" / "ITN" / "Route.itn";
    // The planner saves again until the program, which may still be starting, has picked the list up.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (ReadFile(itinerary) != Itinerary && std::chrono::steady_clock::now() < deadline) {
        std::ofstream(route, std::ios::binary) << Route;
        for (int i = 0; i < 30 && ReadFile(itinerary) != Itinerary; ++i) {
            std::this_thread::sleep_for(50ms);
        }
        ASSERT_EQ(WaitForExit(0ms), -1) << "Kalmo ended by itself";
    }
    ASSERT_EQ(ReadFile(itinerary), Itinerary);

    ASSERT_EQ(::kill(m_pid, GetParam()), 0);
    const int status = WaitForExit(20s);
    ASSERT_NE(status, -1) << "Kalmo did not end";
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndToEndTest, testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const testing::TestParamInfo<int>& signal) {
                             return std::string(sigabbrev_np(signal.param));
                         });

} // namespace
} // namespace kalmo
