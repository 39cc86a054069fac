#include "tools/ItnCommand.h"
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#ifndef O_BINARY
#define O_BINARY 0
#endif

namespace kalmo {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class ItnCommandTest : public testing::Test {
protected:
    ItnCommandTest() : m_dir(fs::temp_directory_path() / ("kalmo-itn-" + std::to_string(::getpid()))) {
        fs::create_directories(m_dir / "out");
        Write("Tour.TXT", "Start bei Abzweig (840305,4812345) Ulm.\r\nweiter bei Ort (850000,4900000)\r\n");
        Write("Leer.txt", "Ziel\r\n");
    }
    ~ItnCommandTest() override { fs::remove_all(m_dir); }

    void Write(const std::string& name, const std::string& text) {
        std::ofstream(m_dir / name, std::ios::binary) << text;
    }

    // Runs the command with standard output and error captured in files.
    int Run(std::vector<std::string> args) {
        const int out = ::open((m_dir / "stdout").string().c_str(), O_RDWR | O_CREAT | O_TRUNC | O_BINARY, 0600);
        const int err = ::open((m_dir / "stderr").string().c_str(), O_RDWR | O_CREAT | O_TRUNC | O_BINARY, 0600);
        const int code = RunItnCommand(args, out, err);
        ::close(out);
        ::close(err);
        m_out = ReadFile(m_dir / "stdout");
        m_err = ReadFile(m_dir / "stderr");
        return code;
    }

    std::string Path(const std::string& name) const { return (m_dir / name).string(); }

    fs::path m_dir;
    std::string m_out;
    std::string m_err;
};

constexpr const char* TourItinerary = "867514|4820958|Ulm|0|\r\n883333|4900000|-|2|\r\n";

TEST_F(ItnCommandTest, WritesTheItineraryToStandardOutput) {
    EXPECT_EQ(Run({Path("Tour.TXT")}), 0);
    EXPECT_EQ(m_out, TourItinerary);
    EXPECT_EQ(m_err, "");
}

TEST_F(ItnCommandTest, WritesOneFilePerRouteListAndGoesOnAfterAFailure) {
    EXPECT_EQ(Run({"-o", Path("out"), Path("missing.txt"), Path("Leer.txt"), Path("Tour.TXT")}), 1);
    EXPECT_EQ(ReadFile(m_dir / "out" / "Tour.itn"), TourItinerary);
    EXPECT_NE(m_err.find("Datei " + Path("missing.txt") + " kann nicht geöffnet werden. "), std::string::npos)
        << m_err;
    EXPECT_NE(m_err.find("Keine Wegpunkte in " + Path("Leer.txt")), std::string::npos) << m_err;
    // Nothing but the one itinerary: no file for the empty list, no temporary left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir / "out"), fs::directory_iterator()), 1);
}

TEST_F(ItnCommandTest, NoWayPointsWritesNothingAndSucceeds) {
    EXPECT_EQ(Run({Path("Leer.txt")}), 0);
    EXPECT_EQ(m_out, "");
    EXPECT_NE(m_err.find("Keine Wegpunkte"), std::string::npos);
}

// A byte 0 ends a route list, so an endless input of them ends too.
TEST_F(ItnCommandTest, EndlessZerosEndAtTheFirst) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no endless source of zeros to read from";
#endif
    EXPECT_EQ(Run({"/dev/zero"}), 0);
    EXPECT_NE(m_err.find("Keine Wegpunkte"), std::string::npos);
}

TEST_F(ItnCommandTest, ReplacesAnEarlierItinerary) {
    std::ofstream(m_dir / "out" / "Tour.itn") << std::string(1000, 'x');
    EXPECT_EQ(Run({"--output=" + Path("out"), Path("Tour.TXT")}), 0);
    EXPECT_EQ(ReadFile(m_dir / "out" / "Tour.itn"), TourItinerary);
}

// A route list that opens but cannot be read (a folder, on Linux) leaves the earlier itinerary as it was, and no
// temporary file behind.
TEST_F(ItnCommandTest, FailedReadKeepsTheEarlierItinerary) {
    fs::create_directories(m_dir / "Ordner");
    std::ofstream(m_dir / "out" / "Ordner.itn", std::ios::binary) << TourItinerary;
    EXPECT_EQ(Run({"-o", Path("out"), Path("Ordner")}), 1);
    EXPECT_NE(m_err.find("Datei " + Path("Ordner") + " kann nicht geöffnet werden. "), std::string::npos) << m_err;
    EXPECT_EQ(ReadFile(m_dir / "out" / "Ordner.itn"), TourItinerary);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir / "out"), fs::directory_iterator()), 1);
}

TEST_F(ItnCommandTest, UnwritableTargetIsReported) {
    EXPECT_EQ(Run({"-o", Path("no-such-folder"), Path("Tour.TXT")}), 1);
    EXPECT_NE(m_err.find("Datei " + JoinPath(Path("no-such-folder"), "Tour.itn") + " kann nicht geschrieben werden. "),
              std::string::npos)
        << m_err;
}

TEST_F(ItnCommandTest, BadUsage) {
    const std::vector<std::vector<std::string>> cases = {
        {}, {"-o"}, {"--frobnicate", "x"}, {"a.txt", "b.txt"}, {"-o", "", "a.txt"}, {"-o", "dir", "-"}};
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        EXPECT_EQ(Run(args), 2);
        EXPECT_NE(m_err.find("Aufruf:"), std::string::npos);
        EXPECT_EQ(m_out, "");
    }
}

TEST_F(ItnCommandTest, HelpAndVersion) {
    EXPECT_EQ(Run({"--help"}), 0);
    EXPECT_NE(m_out.find("kalmo-itn -o VERZEICHNIS WEGLISTE..."), std::string::npos);
    EXPECT_EQ(Run({"--version"}), 0);
    EXPECT_TRUE(m_out.starts_with("kalmo-itn ")) << m_out;
}

} // namespace
} // namespace kalmo
