// Faults found in review, each shown on the program as a user runs it: started as a process from a folder of
// its own, looked at only through the files on both sides, its settings file, its standard error and what the
// system tells about the process.

#include "tests/support/KalmoProcess.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kalmo::test {
namespace {

namespace fs = std::filesystem;

// Writes a route list beside the route folder and moves it in, so that the program sees it only when whole.
void PutRouteList(const fs::path& folder, const std::string& name, const std::string& content) {
    const fs::path draft = folder.parent_path() / (name + ".entwurf");
    WriteFile(draft, content);
    fs::rename(draft, folder / name);
}

void ExpectNormalEnd(KalmoProcess& kalmo) {
    const int status = kalmo.Stop(SIGTERM);
    ASSERT_NE(status, -1) << "Kalmo did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

class ProgramFaultsTest : public testing::Test {
protected:
    ProgramFaultsTest() { fs::create_directories(m_kalmo.SdCard()); }

    void CarryRoute(const fs::path& folder) {
        fs::remove(m_kalmo.SdCard() / "Route.itn");
        PutRouteList(folder, "Route.txt", Route);
        ASSERT_TRUE(WaitFor([&] { return ReadFile(m_kalmo.SdCard() / "Route.itn") == Itinerary; }, 20s))
            << "the route list in " << folder << " did not arrive";
    }
    std::string StoredFolder() const {
        const std::string text = ReadFile(m_kalmo.SettingsFile());
        const std::string key = "\r\nCB_DaveruroroPfad_Text=";
        const std::size_t at = text.find(key);
        return at == std::string::npos
                   ? "(none)"
                   : text.substr(at + key.size(), text.find("\r\n", at + 2) - at - key.size());
    }

    KalmoProcess m_kalmo;
};

// The route folder is missing at the start, made later with a route list in it, then removed and made again:
// every route list reaches the handheld.
TEST_F(ProgramFaultsTest, ARouteFolderMadeAfterTheStartOrMadeAgainIsWatched) {
    fs::remove_all(m_kalmo.RouteFolder());
    ASSERT_NO_THROW(m_kalmo.Start(fs::path()));
    std::this_thread::sleep_for(1500ms);
    fs::create_directory(m_kalmo.RouteFolder());
    WriteFile(m_kalmo.RouteFolder() / "Vorher.txt", Route);
    ASSERT_TRUE(WaitFor([&] { return ReadFile(m_kalmo.SdCard() / "Vorher.itn") == Itinerary; }, 20s))
        << "a route list in the folder made after the start did not arrive";
    fs::remove_all(m_kalmo.RouteFolder());
    std::this_thread::sleep_for(500ms);
    fs::create_directory(m_kalmo.RouteFolder());
    ASSERT_TRUE(WaitFor([&] { return m_kalmo.Watching(m_kalmo.RouteFolder()); }, 20s));
    ASSERT_NO_FATAL_FAILURE(CarryRoute(m_kalmo.RouteFolder()));
    ASSERT_NO_FATAL_FAILURE(ExpectNormalEnd(m_kalmo));
}

// A route list of one long line without a way point (a file without line breaks) costs no memory to convert:
// it is read in pieces, and nothing of it is held. The route list after it arrives as usual.
TEST_F(ProgramFaultsTest, ALongLineWithoutWayPointsIsNotHeld) {
    ASSERT_NO_THROW(m_kalmo.Start());
    ASSERT_NO_FATAL_FAILURE(CarryRoute(m_kalmo.RouteFolder()));
    const long before = m_kalmo.PeakMemory();
    {
        std::ofstream out(m_kalmo.Folder() / "Lang.txt", std::ios::binary);
        const std::string megabyte(1u << 20, 'x');
        out << "bei Ort (";
        for (int i = 0; i < 128; ++i) {
            out << megabyte;
        }
    }
    fs::rename(m_kalmo.Folder() / "Lang.txt", m_kalmo.RouteFolder() / "Lang.txt");
    ASSERT_NO_FATAL_FAILURE(CarryRoute(m_kalmo.RouteFolder()));
    EXPECT_LT(m_kalmo.PeakMemory() - before, 40l << 20) << "bytes more at the peak, for a line of 128 MB";
    EXPECT_FALSE(fs::exists(m_kalmo.SdCard() / "Lang.itn"));
    ASSERT_NO_FATAL_FAILURE(ExpectNormalEnd(m_kalmo));
}

// The program reads no command line: Qt's own options would change it, and a platform it does not know stops
// it.
TEST_F(ProgramFaultsTest, QtsOwnOptionsOnTheCommandLineAreNotTaken) {
    m_kalmo.arguments = {"-platform", "keinesolche", "-stylesheet",
                         (m_kalmo.Folder() / "fehlt.qss").string()};
    ASSERT_NO_THROW(m_kalmo.Start());
    ASSERT_NO_FATAL_FAILURE(CarryRoute(m_kalmo.RouteFolder()));
    ASSERT_NO_FATAL_FAILURE(ExpectNormalEnd(m_kalmo));
    EXPECT_EQ(m_kalmo.ErrorOutput(), "");
}

// "Gr\xfcn" is a folder name written in Latin-1, which is no UTF-8: its bytes go from the settings file to
// the watcher and back unchanged.
TEST_F(ProgramFaultsTest, AFolderWhoseNameIsNoUtf8IsWatchedAndStoredUnchanged) {
    const fs::path folder = m_kalmo.Folder() / "Gr\xfcn";
    fs::create_directory(folder);
    WriteFile(m_kalmo.SettingsFile(), "[Mainform]\r\nCB_DaveruroroPfad_Text=" + folder.string() + "\r\n");
    ASSERT_NO_THROW(m_kalmo.Start(folder));
    ASSERT_NO_FATAL_FAILURE(CarryRoute(folder));
    ASSERT_NO_FATAL_FAILURE(ExpectNormalEnd(m_kalmo));
    EXPECT_EQ(StoredFolder(), folder.string());
}

// A bad number stops the applying of the stored settings, so this run watches the designed folder; the stored
// folder is not overwritten by it, and the next run watches it again.
TEST_F(ProgramFaultsTest, ABadNumberInTheSettingsFileDoesNotCostTheStoredFolder) {
    const fs::path stored = m_kalmo.Folder() / "Touren";
    fs::create_directory(stored);
    WriteFile(m_kalmo.SettingsFile(),
              "[Mainform]\r\nShowCmd=max\r\nCB_DaveruroroPfad_Text=" + stored.string() + "\r\n");
    ASSERT_NO_THROW(m_kalmo.Start(m_kalmo.RouteFolder()));
    ASSERT_NO_FATAL_FAILURE(ExpectNormalEnd(m_kalmo));
    EXPECT_EQ(StoredFolder(), stored.string());
    EXPECT_NE(ReadFile(m_kalmo.SettingsFile()).find("\r\nShowCmd=1\r\n"), std::string::npos);

    ASSERT_NO_THROW(m_kalmo.Start(stored));
    ASSERT_NO_FATAL_FAILURE(CarryRoute(stored));
    ASSERT_NO_FATAL_FAILURE(ExpectNormalEnd(m_kalmo));
}

TEST_F(ProgramFaultsTest, ASettingsFileLinkedToAMissingFileIsWrittenWhereTheLinkPoints) {
    fs::create_directory(m_kalmo.Folder() / "Einstellungen");
    fs::create_symlink("Einstellungen/Kalmo.ini", m_kalmo.SettingsFile());
    ASSERT_NO_THROW(m_kalmo.Start());
    ASSERT_NO_FATAL_FAILURE(ExpectNormalEnd(m_kalmo));
    EXPECT_TRUE(fs::is_symlink(m_kalmo.SettingsFile()));
    EXPECT_EQ(ReadFile(m_kalmo.Folder() / "Einstellungen" / "Kalmo.ini").rfind("[Mainform]\r\n", 0), 0u);
    EXPECT_EQ(m_kalmo.ErrorOutput(), "");
}

// A folder where the itinerary should go: the handheld refuses the file every time. Three tries, then nothing
// until the route list changes again.
TEST_F(ProgramFaultsTest, AnItineraryTheHandheldRefusesIsTriedThreeTimesNotForEver) {
    fs::create_directory(m_kalmo.SdCard() / "Route.itn");
    m_kalmo.traceLibrary = true;
    ASSERT_NO_THROW(m_kalmo.Start());
    const std::string create = "RAPI.DLL: CeCreateFile \\SD CARD\\ITN\\Route.itn\n";
    const auto tries = [&] { return Count(m_kalmo.ErrorOutput(), create); };
    PutRouteList(m_kalmo.RouteFolder(), "Route.txt", Route);
    ASSERT_TRUE(WaitFor([&] { return tries() >= 3; }, 20s)) << tries() << " tries";
    // More than three ticks.
    std::this_thread::sleep_for(3500ms);
    EXPECT_EQ(tries(), 3u);

    fs::remove(m_kalmo.SdCard() / "Route.itn");
    PutRouteList(m_kalmo.RouteFolder(), "Route.txt", Route);
    EXPECT_TRUE(WaitFor([&] { return ReadFile(m_kalmo.SdCard() / "Route.itn") == Itinerary; }, 20s));
    EXPECT_EQ(tries(), 4u);
    ASSERT_NO_FATAL_FAILURE(ExpectNormalEnd(m_kalmo));
}

// A large route list is converted from a streaming read, and a byte 0 ends the reading: the program's memory
// follows the itinerary, not the file. Without it, each list here would have raised the peak by hundreds of
// megabytes.
TEST_F(ProgramFaultsTest, LargeRouteListsAreConvertedWithoutBeingHeldWhole) {
    ASSERT_NO_THROW(m_kalmo.Start());
    ASSERT_NO_FATAL_FAILURE(CarryRoute(m_kalmo.RouteFolder()));
    const long before = m_kalmo.PeakMemory();

    // 128 MB of turns that are no way points, then the destination.
    const std::string turn = "rechts abbiegen bei Kreuzung (840400,4812400) Nord.\r\n";
    std::string block;
    while (block.size() < (1u << 20)) {
        block += turn;
    }
    const fs::path draft = m_kalmo.Folder() / "Gross.entwurf";
    {
        std::ofstream out(draft, std::ios::binary);
        for (int i = 0; i < 128; ++i) {
            out << block;
        }
        out << "Ziel bei Rathaus (1053420,4822000) Augsburg.\r\n";
    }
    fs::rename(draft, m_kalmo.RouteFolder() / "Gross.txt");
    // A way point, then 1 GB of zeros: a sparse file that costs no disk.
    WriteFile(m_kalmo.Folder() / "Null.entwurf", "Start bei Abzweig (840305,4812345) Ulm.\r\n");
    fs::resize_file(m_kalmo.Folder() / "Null.entwurf", std::uintmax_t{1} << 30);
    fs::rename(m_kalmo.Folder() / "Null.entwurf", m_kalmo.RouteFolder() / "Null.txt");

    EXPECT_TRUE(WaitFor(
        [&] { return ReadFile(m_kalmo.SdCard() / "Gross.itn") == "1089500|4836667|Augsburg|2|\r\n"; }, 60s));
    EXPECT_TRUE(
        WaitFor([&] { return ReadFile(m_kalmo.SdCard() / "Null.itn") == "867514|4820958|Ulm|2|\r\n"; }, 60s));
    const long after = m_kalmo.PeakMemory();
    EXPECT_LT(after - before, 32L << 20) << "peak memory " << before << " -> " << after << " bytes";
    ASSERT_NO_FATAL_FAILURE(ExpectNormalEnd(m_kalmo));
}

} // namespace
} // namespace kalmo::test
