// Kalmo as a user has it: a copy of the program with RAPI.DLL beside it in a folder of its own, started from
// that folder, so that its route folder is "Eigene Dateien" there, and a stand-in handheld whose storage is
// the folder "PocketPC". Every check looks only at what the user could look at: the files on both sides, the
// settings file, the exit status and the processor time the system accounts to the process. What each
// itinerary must hold is what kalmo-itn makes of its route list.

#include "tests/support/KalmoProcess.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kalmo::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A route list as the planner writes it: turns that are no way points, and `points` way points around a
// position derived from `seed`, the last one the destination.
std::string RouteList(int seed, int points) {
    std::ostringstream out;
    out << "Routenliste " << seed << "\r\n";
    for (int i = 0; i < points; ++i) {
        out << "Rechts abbiegen bei Kreuzung (" << 840000 + seed * 37 + i << ",4812000) Nebenstrasse.\r\n";
        out << (i + 1 == points ? "Ziel" : "Halt") << " bei Ort " << i << " (" << 900000 + seed * 101 + i * 7
            << "," << 4800000 + seed * 13 + i * 11 << ") Ort " << seed << "-" << i << ".\r\n";
    }
    return out.str();
}

// The itineraries kalmo-itn makes of the given route lists, by file name.
std::map<std::string, std::string> ItnOutput(const fs::path& scratch, const std::vector<fs::path>& routes) {
    const fs::path folder = scratch / "expected";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<std::string> arguments = {"kalmo-itn", "-o", folder.string()};
        for (const fs::path& route : routes) {
            arguments.push_back(route.string());
        }
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        std::freopen("/dev/null", "w", stderr);
        ::execv(KALMO_ITN, argv.data());
        ::_exit(127);
    }
    int status = -1;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "kalmo-itn: " << status;
    std::map<std::string, std::string> result;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        result[entry.path().filename().string()] = ReadFile(entry.path());
    }
    return result;
}

std::map<std::string, std::string> FolderContents(const fs::path& folder, const std::string& extension) {
    std::map<std::string, std::string> result;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() == extension) {
            result[it->path().filename().string()] = ReadFile(it->path());
        }
    }
    return result;
}

// Processor time of a process in clock ticks (user + system), from /proc/PID/stat.
long ProcessorTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name may hold blanks: the fields after it are counted from its closing bracket.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long utime = 0;
    long stime = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14) {
            utime = std::stol(field);
        } else if (index == 15) {
            stime = std::stol(field);
            break;
        }
    }
    return utime + stime;
}

class AcceptanceTest : public testing::Test {
protected:
    AcceptanceTest() { fs::create_directories(m_kalmo.Folder() / "scratch"); }

    fs::path RouteFolder() const { return m_kalmo.RouteFolder(); }
    fs::path DeviceRoot() const { return m_kalmo.DeviceRoot(); }
    fs::path SdCard() const { return m_kalmo.SdCard(); }
    fs::path CfCard() const { return m_kalmo.CfCard(); }
    fs::path Scratch() const { return m_kalmo.Folder() / "scratch"; }
    void Start(const fs::path& watched) { ASSERT_NO_THROW(m_kalmo.Start(watched)); }
    void Start() { Start(RouteFolder()); }
    bool Running() const { return m_kalmo.Running(); }
    int Stop() {
        const int status = m_kalmo.Stop(SIGTERM);
        EXPECT_NE(status, -1) << "Kalmo did not end";
        return status;
    }

    // Waits until a first route list has come through to `card`: the handheld is connected and its itinerary
    // folder known. The list stays in the folder, as a user's would.
    void WaitForHandheld(const fs::path& card) {
        const fs::path route = RouteFolder() / "Erste.txt";
        WriteFile(route, RouteList(0, 2));
        const std::string expected = ItnOutput(Scratch(), {route}).at("Erste.itn");
        ASSERT_TRUE(WaitFor([&] { return ReadFile(card / "Erste.itn") == expected; }, 20s))
            << "no itinerary arrived on " << card;
    }

    // Writes route lists named Route<first>.txt … with distinct contents; their paths.
    std::vector<fs::path> WriteRouteLists(int first, int count) {
        std::vector<fs::path> routes;
        for (int i = first; i < first + count; ++i) {
            routes.push_back(RouteFolder() / ("Route" + std::to_string(i) + ".txt"));
            WriteFile(routes.back(), RouteList(i, 2 + i % 4));
        }
        return routes;
    }

    // Waits until the card holds the itinerary of every route list in the route folder, then checks that
    // each itinerary on the card is exactly kalmo-itn's output for its route list.
    void ExpectCardMatchesRouteFolder(const fs::path& card, std::chrono::milliseconds timeout) {
        std::vector<fs::path> routes;
        for (const auto& [name, content] : FolderContents(RouteFolder(), ".txt")) {
            routes.push_back(RouteFolder() / name);
        }
        const std::map<std::string, std::string> expected = ItnOutput(Scratch(), routes);
        WaitFor([&] { return FolderContents(card, ".itn") == expected; }, timeout);
        const std::map<std::string, std::string> actual = FolderContents(card, ".itn");
        for (const auto& [name, content] : expected) {
            SCOPED_TRACE(name);
            const auto found = actual.find(name);
            ASSERT_NE(found, actual.end()) << "did not arrive";
            EXPECT_EQ(found->second, content);
        }
        for (const auto& [name, content] : actual) {
            EXPECT_TRUE(expected.contains(name)) << name << " on the card has no route list";
        }
    }

    KalmoProcess m_kalmo;
};

TEST_F(AcceptanceTest, RouteListArrivesAsKalmoItnMakesItWithinTheTick) {
    fs::create_directories(SdCard());
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(WaitForHandheld(SdCard()));

    const fs::path route = RouteFolder() / "Tour.txt";
    const std::string content = RouteList(7, 5);
    const std::string expected = [&] {
        const fs::path draft = Scratch() / "Tour.txt";
        WriteFile(draft, content);
        return ItnOutput(Scratch(), {draft}).at("Tour.itn");
    }();
    WriteFile(route, content);
    // One tick a second takes the list; the 2.5 s leave room for a tick that just missed it.
    EXPECT_TRUE(WaitFor([&] { return ReadFile(SdCard() / "Tour.itn") == expected; }, 2500ms));
    EXPECT_EQ(ReadFile(SdCard() / "Tour.itn"), expected);
}

TEST_F(AcceptanceTest, TwentyRouteListsWrittenAtOnceAllArrive) {
    fs::create_directories(SdCard());
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(WaitForHandheld(SdCard()));
    WriteRouteLists(1, 20);
    // One list per tick.
    ExpectCardMatchesRouteFolder(SdCard(), 30s);
}

TEST_F(AcceptanceTest, RouteListsWaitForTheHandheldAndGoToTheCardItFinds) {
    struct Case {
        const char* name;
        bool sdCard;
    };
    for (const Case& c : {Case{"SD card", true}, Case{"CF card only", false}}) {
        SCOPED_TRACE(c.name);
        const fs::path card = c.sdCard ? SdCard() : CfCard();
        ASSERT_NO_FATAL_FAILURE(Start());
        WriteRouteLists(1, 3);
        // Attached, but without an itinerary folder: nothing can be written, and nothing is, over more than
        // one tick.
        EXPECT_FALSE(WaitFor([&] { return !fs::is_empty(DeviceRoot()); }, 2500ms));
        fs::create_directories(card);
        ExpectCardMatchesRouteFolder(card, 15s);
        if (!c.sdCard) {
            EXPECT_FALSE(fs::exists(DeviceRoot() / "SD CARD"));
        }
        EXPECT_EQ(Stop(), 0);
        fs::remove_all(DeviceRoot());
        fs::create_directories(DeviceRoot());
        fs::remove_all(RouteFolder());
        fs::create_directories(RouteFolder());
    }
}

TEST_F(AcceptanceTest, HandheldDetachedWhileListsWaitLosesNothing) {
    fs::create_directories(SdCard());
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(WaitForHandheld(SdCard()));
    WriteRouteLists(1, 8);
    ASSERT_TRUE(WaitFor([&] { return FolderContents(SdCard(), ".itn").size() >= 2; }, 10s));
    // The user pulls the handheld: its itinerary folder goes, with what was written so far.
    const fs::path away = DeviceRoot() / "SD CARD" / "ITN.weg";
    fs::rename(SdCard(), away);
    WriteRouteLists(9, 4);
    ASSERT_FALSE(WaitFor([&] { return !Running(); }, 2500ms)) << "Kalmo ended";
    EXPECT_FALSE(fs::exists(SdCard()));
    fs::rename(away, SdCard());
    ExpectCardMatchesRouteFolder(SdCard(), 25s);
}

TEST_F(AcceptanceTest, FailedWritesLeaveNoCutItinerary) {
    fs::create_directories(SdCard());
    // The second write of the first two tries fails: each would leave a file of just its first line. (A third
    // failure in a row would drop the route list until it changes again.)
    m_kalmo.faults = "write=2*2";
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(WaitForHandheld(SdCard()));
    WriteRouteLists(1, 5);
    ExpectCardMatchesRouteFolder(SdCard(), 20s);
}

TEST_F(AcceptanceTest, SavedInPiecesOrThroughARenameArrivesAsTheFinalContent) {
    fs::create_directories(SdCard());
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(WaitForHandheld(SdCard()));

    // Several writes on one open file, with a pause longer than a tick between them.
    const std::string pieces = RouteList(3, 6);
    {
        std::ofstream out(RouteFolder() / "Stuecke.txt", std::ios::binary);
        out << pieces.substr(0, pieces.size() / 2) << std::flush;
        std::this_thread::sleep_for(1200ms); // the planner still computing the rest
        out << pieces.substr(pieces.size() / 2);
    }
    // A new version written beside the list and renamed over it, and a list that first appears by a rename.
    WriteFile(RouteFolder() / "Tausch.txt", RouteList(4, 2));
    ExpectCardMatchesRouteFolder(SdCard(), 10s);
    WriteFile(RouteFolder() / "Tausch.tmp", RouteList(5, 4));
    fs::rename(RouteFolder() / "Tausch.tmp", RouteFolder() / "Tausch.txt");
    WriteFile(RouteFolder() / "Neu.tmp", RouteList(6, 3));
    fs::rename(RouteFolder() / "Neu.tmp", RouteFolder() / "Neu.txt");
    ExpectCardMatchesRouteFolder(SdCard(), 10s);
}

TEST_F(AcceptanceTest, WithoutTheLibraryItRunsIdleAndWritesNothing) {
    fs::create_directories(SdCard());
    m_kalmo.withLibrary = false;
    ASSERT_NO_FATAL_FAILURE(Start());
    WriteRouteLists(1, 2);
    // The start-up (fonts, the first ticks) is no part of idling.
    ASSERT_FALSE(WaitFor([&] { return !Running(); }, 2s)) << "Kalmo ended";
    // The quieter of two windows of 4 s: a busy loop shows in both, while a rare burst of a few tens of
    // milliseconds, seen now and then with nothing to do, may fall into one.
    double share = 1.0;
    for (int window = 0; window < 2; ++window) {
        const long before = ProcessorTicks(m_kalmo.Pid());
        const auto start = Clock::now();
        ASSERT_FALSE(WaitFor([&] { return !Running(); }, 4s)) << "Kalmo ended";
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        share = std::min(share, static_cast<double>(ProcessorTicks(m_kalmo.Pid()) - before) /
                                    static_cast<double>(::sysconf(_SC_CLK_TCK)) / seconds);
    }
    // A bound against a busy loop, not a figure: bench/README.md has the figure.
    EXPECT_LT(share, 0.01);
    EXPECT_TRUE(FolderContents(SdCard(), ".itn").empty());
    EXPECT_EQ(Stop(), 0);
}

TEST_F(AcceptanceTest, SigtermStoresTheFolderBesideTheProgramAndTheNextStartWatchesIt) {
    // The program lives in a folder of its own, apart from the current folder.
    m_kalmo.programFolder = m_kalmo.Folder() / "Programm";
    const fs::path settings = m_kalmo.SettingsFile();
    fs::create_directories(SdCard());
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(WaitForHandheld(SdCard()));
    int status = Stop();
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(ReadFile(settings).find("[Mainform]\r\n"), std::string::npos);
    EXPECT_NE(ReadFile(settings).find("\r\nCB_DaveruroroPfad_Text=Eigene Dateien\r\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(m_kalmo.Folder() / "Kalmo.ini"));

    // The user picks another folder; the next start watches it, and no longer the one before.
    const fs::path stored = m_kalmo.Folder() / "Meine Touren";
    fs::create_directories(stored);
    WriteFile(settings, "[Mainform]\r\nCB_DaveruroroPfad_Text=" + stored.string() + "\r\n");
    ASSERT_NO_FATAL_FAILURE(Start(stored));
    WriteFile(RouteFolder() / "Alt.txt", RouteList(8, 2));
    WriteFile(stored / "Neu.txt", RouteList(9, 2));
    const std::string expected = ItnOutput(Scratch(), {stored / "Neu.txt"}).at("Neu.itn");
    EXPECT_TRUE(WaitFor([&] { return ReadFile(SdCard() / "Neu.itn") == expected; }, 10s));
    EXPECT_FALSE(WaitFor([&] { return fs::exists(SdCard() / "Alt.itn"); }, 2500ms));
    status = Stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(ReadFile(settings).find("\r\nCB_DaveruroroPfad_Text=" + stored.string() + "\r\n"),
              std::string::npos);
}

} // namespace
} // namespace kalmo::test
