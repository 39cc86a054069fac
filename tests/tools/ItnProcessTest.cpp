// kalmo-itn as a user runs it: a process with arguments, output, an exit status and the signals that may end
// it. Only what reaches the disk and the two output streams counts.
#include "bench/RouteGenerator.h"
#include "conversion/ItineraryFormat.h"
#include "conversion/PieceFiles.h"
#include "conversion/RouteKinds.h"
#include "tests/support/ProcessMemory.h"
#include "tests/support/RouteText.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kalmo {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

using test::WayPoints;

std::string Itinerary(const std::string& routeList) {
    return test::ItineraryOf(routeList);
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class ItnProcessTest : public testing::Test {
protected:
    ItnProcessTest() : m_folder("kalmo-itn-process-") { fs::create_directory(Path("o")); }
    ~ItnProcessTest() override {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    std::string Path(const std::string& name) const { return (m_folder.Path() / name).string(); }

    // Starts kalmo-itn with standard input from inFd (or /dev/null) and its output in files of the folder (or
    // standard output into the file outPath).
    void Start(const std::vector<std::string>& args, int inFd = -1, const std::string& outPath = "") {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (inFd >= 0) {
            posix_spawn_file_actions_adddup2(&actions, inFd, 0);
        } else {
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        }
        const std::string out = outPath.empty() ? Path("stdout") : outPath, err = Path("stderr");
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(),
                                         O_WRONLY | O_CREAT | (outPath.empty() ? O_TRUNC : O_APPEND), 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<std::string> argv = {KALMO_ITN};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> pointers;
        for (std::string& arg : argv) {
            pointers.push_back(arg.data());
        }
        pointers.push_back(nullptr);
        std::vector<char*> environment;
        for (char** variable = environ; *variable != nullptr; ++variable) {
            if (!std::string_view(*variable).starts_with("LC_ALL=")) {
                environment.push_back(*variable);
            }
        }
        std::string locale = "LC_ALL=" + m_locale;
        if (!m_locale.empty()) {
            environment.push_back(locale.data());
        }
        environment.push_back(nullptr);
        ASSERT_EQ(::posix_spawn(&m_pid, KALMO_ITN, &actions, nullptr, pointers.data(), environment.data()),
                  0);
        posix_spawn_file_actions_destroy(&actions);
    }

    // The wait status once the process has ended (within a minute), its output read.
    int Wait() {
        int status = -1;
        m_peakKb = 0;
        for (const auto deadline = std::chrono::steady_clock::now() + 60s;;) {
            // Read while the process runs: the peak its end reports also counts this test's memory.
            m_peakKb = std::max(m_peakKb, test::PeakMemory(m_pid) / 1024);
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                break;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "kalmo-itn did not end";
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(1ms);
        }
        m_pid = -1;
        m_out = ReadFile(Path("stdout"));
        m_err = ReadFile(Path("stderr"));
        return status;
    }

    // The exit status of a whole run (-1 when a signal ended it).
    int Run(const std::vector<std::string>& args) {
        Start(args);
        const int status = Wait();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    test::TempFolder m_folder;
    std::string m_locale; // LC_ALL for the process, when set
    long m_peakKb = 0;    // the process's peak resident memory, as sampled while it ran
    pid_t m_pid = -1;
    std::string m_out;
    std::string m_err;
};

// Two route lists of one run that give one itinerary name (the card ignores letter case) would replace one
// another: the first is written, each later one is reported and left out. A route list that wrote nothing
// claims no name.
TEST_F(ItnProcessTest, ItineraryNamesClashWithoutRegardToCase) {
    for (const char* folder : {"a", "b", "c", "d"}) {
        fs::create_directory(Path(folder));
    }
    WriteFile(Path("a/R.txt"), WayPoints(1, 2));
    WriteFile(Path("b/R.txt"), WayPoints(10, 2));
    WriteFile(Path("c/r.TXT"), WayPoints(20, 2));
    WriteFile(Path("d/Other.txt"), WayPoints(30, 2));
    EXPECT_EQ(Run({"-o", Path("o"), Path("missing/R.txt"), Path("a/R.txt"), Path("b/R.txt"), Path("c/r.TXT"),
                   Path("d/Other.txt")}),
              1);
    EXPECT_EQ(Names(Path("o")), (std::vector<std::string>{"Other.itn", "R.itn"}));
    EXPECT_EQ(ReadFile(Path("o/R.itn")), Itinerary(WayPoints(1, 2)));
    for (const char* later : {"b/R.txt", "c/r.TXT"}) {
        EXPECT_NE(m_err.find("Datei " + Path("o/R.itn") + " wurde in diesem Lauf schon aus " +
                             Path("a/R.txt") + " geschrieben; aus " + Path(later) +
                             " wird nichts geschrieben."),
                  std::string::npos)
            << m_err;
    }
}

// A file the run would write that is one of its own route lists is refused before anything is written: as
// the itinerary of another route list, as a part of one, or as standard output (also when the route list is
// read from standard input).
TEST_F(ItnProcessTest, AnOutputThatWouldReplaceAnInputIsRefused) {
    fs::create_directory(Path("in"));
    // Itineraries, read as such by their extension.
    const std::string itinerary = "867514|4820958|Ulm|4|\r\n1089500|4836667|Augsburg|2|\r\n";
    WriteFile(Path("o/a.itn"), itinerary);
    WriteFile(Path("o/b-2.ITN"), itinerary);
    WriteFile(Path("in/a.txt"), WayPoints(9, 2));
    WriteFile(Path("in/b.txt"), WayPoints(11, 4));
    fs::create_symlink(Path("o/a.itn"), Path("in/a.itn"));
    const std::vector<std::vector<std::string>> calls = {
        {"-o", Path("o"), Path("in/b.txt"), Path("o/a.itn")},
        {"-o", Path("o"), Path("in/a.itn")},
        {"-o", Path("o"), "--max-points", "2", Path("in/b.txt"), Path("o/b-2.ITN")},
    };
    for (const auto& args : calls) {
        SCOPED_TRACE(testing::PrintToString(args));
        EXPECT_EQ(Run(args), 2);
        EXPECT_NE(m_err.find(" selbst; nichts wird geschrieben."), std::string::npos) << m_err;
        EXPECT_EQ(Names(Path("o")), (std::vector<std::string>{"a.itn", "b-2.ITN"}));
        EXPECT_EQ(ReadFile(Path("o/a.itn")), itinerary);
    }
    // Other parts, and names that merely look alike, are written.
    EXPECT_EQ(Run({"-o", Path("o"), "--max-points", "2", Path("in/a.txt"), Path("o/b-2.ITN")}), 0) << m_err;

    Start({Path("in/a.txt")}, -1, Path("in/a.txt"));
    const int status = Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    EXPECT_EQ(
        m_err.rfind("kalmo-itn: Die Standardausgabe ist die Wegliste " + Path("in/a.txt") + " selbst", 0), 0u)
        << m_err;
    EXPECT_EQ(ReadFile(Path("in/a.txt")), WayPoints(9, 2));

    // kalmo-itn - < in/a.txt >> in/a.txt
    const int in = ::open(Path("in/a.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(in, 0);
    Start({"-"}, in, Path("in/a.txt"));
    ::close(in);
    const int fromStdin = Wait();
    EXPECT_TRUE(WIFEXITED(fromStdin) && WEXITSTATUS(fromStdin) == 2) << fromStdin;
    EXPECT_EQ(m_err.rfind("kalmo-itn: Die Standardausgabe ist die Standardeingabe selbst; nichts wird "
                          "geschrieben.",
                          0),
              0u)
        << m_err;
    EXPECT_EQ(ReadFile(Path("in/a.txt")), WayPoints(9, 2));
    // A device on both sides is no file that could be replaced.
    Start({"-"}, -1, "/dev/null");
    EXPECT_EQ(Wait(), 0) << m_err;
}

// Under LC_ALL=C (cron, services, env -i) a file name that is UTF-8 is still read as UTF-8: its letters reach
// the GPX route's name, and two names that differ only in the case of a non-ASCII letter clash.
TEST_F(ItnProcessTest, Utf8NamesUnderTheCLocale) {
    m_locale = "C";
    WriteFile(Path("K\xc3\xb6ln.txt"), WayPoints(1, 2));
    fs::create_directory(Path("x"));
    WriteFile(Path("x/K\xc3\x96LN.txt"), WayPoints(5, 2));
    EXPECT_EQ(Run({"-f", "gpx", Path("K\xc3\xb6ln.txt")}), 0) << m_err;
    EXPECT_NE(m_out.find("<name>K\xc3\xb6ln</name>"), std::string::npos) << m_out;
    EXPECT_EQ(Run({"-o", Path("o"), Path("K\xc3\xb6ln.txt"), Path("x/K\xc3\x96LN.txt")}), 1);
    EXPECT_EQ(Names(Path("o")), std::vector<std::string>{"K\xc3\xb6ln.itn"});
    EXPECT_NE(m_err.find("wurde in diesem Lauf schon aus"), std::string::npos) << m_err;
}

// Every usage error is found before anything is read or written, wherever it stands on the line.
TEST_F(ItnProcessTest, UsageErrorsComeBeforeAnyWork) {
    WriteFile(Path("R.txt"), WayPoints(1, 2));
    WriteFile(Path("S.txt"), WayPoints(5, 2));
    const std::string o = Path("o"), r = Path("R.txt"), s = Path("S.txt");
    const std::vector<std::vector<std::string>> calls = {
        {"-o", o, r, "-", s}, {"-o", o, r, "--frobnicate", s}, {"-o", o, r, s, "-o"}, {r, s}, {"-o", "", r},
    };
    for (const auto& args : calls) {
        SCOPED_TRACE(testing::PrintToString(args));
        EXPECT_EQ(Run(args), 2);
        EXPECT_EQ(m_out, "");
        EXPECT_NE(m_err.find("Aufruf:"), std::string::npos) << m_err;
        EXPECT_TRUE(fs::is_empty(o));
    }
}

// The temporary file fits wherever the itinerary's name fits, up to the longest name a folder takes.
TEST_F(ItnProcessTest, LongestNamesAreWritten) {
    std::vector<std::string> args = {"-o", Path("o")};
    std::vector<std::string> expected;
    for (std::size_t length = 249; length <= 255; ++length) {
        const std::string stem(length - 4, static_cast<char>('a' + length - 249));
        WriteFile(Path(stem + ".txt"), WayPoints(1, 2));
        args.push_back(Path(stem + ".txt"));
        expected.push_back(stem + ".itn");
    }
    EXPECT_EQ(Run(args), 0) << m_err;
    EXPECT_EQ(Names(Path("o")), expected);
}

// A run ended by a signal while it writes leaves nothing on the user's card: no temporary file, and no
// itinerary made of part of the route list. SIGPIPE does not end it: a closed pipe is a write error.
class ItnSignalTest : public ItnProcessTest, public testing::WithParamInterface<int> {};

TEST_P(ItnSignalTest, LeavesNoTemporaryFile) {
    const int signal = GetParam();
    ASSERT_EQ(::mkfifo(Path("slow.txt").c_str(), 0600), 0);
    Start({"-o", Path("o"), Path("slow.txt")});
    // The writing end opens once kalmo-itn has opened the reading end.
    int fifo = -1;
    for (const auto deadline = std::chrono::steady_clock::now() + 10s; fifo < 0;) {
        fifo = ::open(Path("slow.txt").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_TRUE(fifo >= 0 || (errno == ENXIO && std::chrono::steady_clock::now() < deadline));
        std::this_thread::sleep_for(1ms);
    }
    ::fcntl(fifo, F_SETFL, 0);
    // More than one piece of the list, so that a first part is converted and being written.
    const std::string first = WayPoints(0, 40000), rest = WayPoints(40000, 10);
    ASSERT_EQ(::write(fifo, first.data(), first.size()), static_cast<ssize_t>(first.size()));
    const auto writing = [this] {
        const std::vector<std::string> names = Names(Path("o"));
        return names.size() == 1 && names[0] != "slow.itn";
    };
    for (const auto deadline = std::chrono::steady_clock::now() + 10s; !writing();) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no temporary file appeared";
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(::kill(m_pid, signal), 0);
    if (signal == SIGPIPE) {
        ASSERT_EQ(::write(fifo, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
        ::close(fifo);
        const int status = Wait();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << m_err;
        EXPECT_EQ(Names(Path("o")), std::vector<std::string>{"slow.itn"});
        EXPECT_TRUE(ReadFile(Path("o/slow.itn")) == Itinerary(first + rest));
        return;
    }
    const int status = Wait();
    ::close(fifo);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_TRUE(fs::is_empty(Path("o"))) << testing::PrintToString(Names(Path("o")));
}

INSTANTIATE_TEST_SUITE_P(Signals, ItnSignalTest, testing::Values(SIGINT, SIGTERM, SIGHUP, SIGPIPE),
                         [](const testing::TestParamInfo<int>& signal) {
                             return std::string(sigabbrev_np(signal.param));
                         });

// One way point on a line of 24 MB, from a file and through a pipe: converted whole.
// A line that yields no way point is not held, however long: one without a closed group, one that a word
// rules out. Memory stays far below the lines' size. The peak is sampled while the process runs: a line held
// whole would show while the second one is read.
TEST_F(ItnProcessTest, LongLinesWithoutWayPointsAreNotHeld) {
    {
        std::ofstream out(Path("long.txt"), std::ios::binary);
        const std::string megabyte(1u << 20, 'x');
        out << WayPoints(1, 1) << "bei Ort (";
        for (int i = 0; i < 64; ++i) {
            out << megabyte;
        }
        out << "\r\nrechts abbiegen bei (1,2) ";
        for (int i = 0; i < 64; ++i) {
            out << megabyte;
        }
        out << ".\r\n" << WayPoints(2, 1);
    }
    for (const char* format : {"itn", "gpx"}) {
        SCOPED_TRACE(format);
        EXPECT_EQ(Run({"-f", format, Path("long.txt")}), 0) << m_err;
        EXPECT_EQ(std::count(m_out.begin(), m_out.end(), '\n'), format == std::string("itn") ? 2 : 8)
            << m_out;
        EXPECT_GT(m_peakKb, 0) << "the peak was never read";
        EXPECT_LT(m_peakKb, 40 * 1024) << "kilobytes at the peak, for 128 MB of lines";
    }
    // Through a pipe, which GPX reads ahead to tell the names' encoding: what it reads ahead waits in a
    // temporary file, not in memory.
    int pipeFds[2];
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    Start({"-f", "gpx", "-"}, pipeFds[0]);
    ::close(pipeFds[0]);
    std::thread feed([&] {
        const int in = ::open(Path("long.txt").c_str(), O_RDONLY | O_CLOEXEC);
        char buffer[65536];
        for (ssize_t count; (count = ::read(in, buffer, sizeof buffer)) > 0;) {
            if (::write(pipeFds[1], buffer, static_cast<std::size_t>(count)) != count) {
                break;
            }
        }
        ::close(in);
        ::close(pipeFds[1]);
    });
    const int status = Wait();
    feed.join();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << m_err;
    EXPECT_EQ(std::count(m_out.begin(), m_out.end(), '\n'), 7) << m_out; // a route without a name
    EXPECT_LT(m_peakKb, 40 * 1024) << "kilobytes at the peak, for 128 MB of lines through a pipe";
}

// kalmo-itn converts on all cores and the window on one thread, each through the one engine: on the fuzzer's
// route lists, generated ones and lines longer than a piece, both write the same itinerary, byte for byte.
TEST_F(ItnProcessTest, TheWindowsConversionAgreesByteForByte) {
    std::vector<fs::path> routes;
    for (const auto& entry : fs::directory_iterator(KALMO_ROUTE_CORPUS)) {
        routes.push_back(entry.path());
    }
    for (const std::size_t bytes : {std::size_t{1} << 10, std::size_t{3} << 20}) {
        std::string text;
        bench::RouteGenerator(static_cast<std::uint32_t>(bytes)).AppendLines(text, bytes);
        text += "bei (840305,4812345) " + std::string(bytes / 2, 'x') + ".\r\n" + WayPoints(1, 3);
        routes.push_back(Path("generated-" + std::to_string(bytes) + ".txt"));
        WriteFile(routes.back(), text);
    }
    for (const fs::path& route : routes) {
        SCOPED_TRACE(route.string());
        Run({route.string()});
        // As the delivery reads a route file for a device: its kind's reader on one thread, held in memory.
        ItineraryFormat format;
        const std::unique_ptr<RouteReader> reader = RouteListKind().makeReader({});
        PieceFiles files(format, "");
        ASSERT_EQ(ReadRouteFile(route.string(), *reader, format, files), ConversionOutcome::Done);
        std::string window;
        for (const PieceFiles::File& file : files.Files()) {
            for (const std::vector<std::string>& part : file.parts) {
                for (const std::string& piece : part) {
                    window += piece;
                }
            }
        }
        EXPECT_TRUE(window == m_out) << window.size() << " bytes from the window, " << m_out.size()
                                     << " from kalmo-itn";
    }
}

TEST_F(ItnProcessTest, LongLineIsConvertedWhole) {
    const std::string line = "bei Ort (840305,4812345) " + std::string(24u << 20, 'x') + "y.";
    WriteFile(Path("long.txt"), line);
    const std::string expected = Itinerary(line);
    EXPECT_EQ(Run({Path("long.txt")}), 0) << m_err;
    EXPECT_TRUE(m_out == expected);

    int pipeFds[2];
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    Start({"-"}, pipeFds[0]);
    ::close(pipeFds[0]);
    std::thread feed([&] {
        for (std::string_view rest = line; !rest.empty();) {
            const ssize_t written =
                ::write(pipeFds[1], rest.data(), std::min<std::size_t>(rest.size(), 65536));
            if (written <= 0) {
                break;
            }
            rest.remove_prefix(static_cast<std::size_t>(written));
        }
        ::close(pipeFds[1]);
    });
    const int status = Wait();
    feed.join();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << m_err;
    EXPECT_TRUE(m_out == expected);
}

} // namespace
} // namespace kalmo
