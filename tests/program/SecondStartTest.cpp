// Kalmo started twice with one settings file, as two clicks on the shortcut do: the second start ends at
// once, having written and started nothing, and the first goes on and alone writes the settings file at its
// end. Neither a killed first Kalmo nor a lock that cannot be made keeps a later start out.

#include "tests/support/KalmoProcess.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>

namespace kalmo::test {
namespace {

namespace fs = std::filesystem;

bool EndedNormally(int status) {
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class SecondStartTest : public testing::Test {
protected:
    SecondStartTest() {
        fs::create_directories(m_first.SdCard());
        m_second.programFolder = m_first.programFolder;
        // The route folder stored by an earlier run.
        WriteFile(m_first.SettingsFile(),
                  "[Mainform]\r\nCB_DaveruroroPfad_Text=" + m_first.RouteFolder().string() + "\r\n");
    }

    fs::path LockFile() const { return m_first.programFolder / "Kalmo.ini.lock"; }

    // The second start ends by itself within a few seconds, normally, and has written nothing.
    void ExpectSecondStartEnds() {
        const std::string before = ReadFile(m_first.SettingsFile());
        const auto written = fs::last_write_time(m_first.SettingsFile());
        m_second.Start({});
        EXPECT_TRUE(EndedNormally(m_second.WaitForExit(10s))) << m_second.ErrorOutput();
        EXPECT_EQ(ReadFile(m_first.SettingsFile()), before);
        EXPECT_EQ(fs::last_write_time(m_first.SettingsFile()), written);
        EXPECT_TRUE(m_first.Running());
    }
    // The first Kalmo still carries route lists, and writes the settings file at its normal end.
    void ExpectFirstGoesOnAndEnds() {
        WriteFile(m_first.RouteFolder() / "Route.txt", Route);
        EXPECT_TRUE(WaitFor([&] { return ReadFile(m_first.SdCard() / "Route.itn") == Itinerary; }, 20s));
        EXPECT_TRUE(EndedNormally(m_first.Stop(SIGTERM)));
        EXPECT_NE(ReadFile(m_first.SettingsFile()).find("\r\nNormPos=0,0,576,620\r\n"), std::string::npos);
    }

    KalmoProcess m_first;
    KalmoProcess m_second;
};

TEST_F(SecondStartTest, TheSecondStartEndsAtOnceAndWritesNothing) {
    ASSERT_NO_THROW(m_first.Start());
    ASSERT_NO_FATAL_FAILURE(ExpectSecondStartEnds());
    ASSERT_NO_FATAL_FAILURE(ExpectFirstGoesOnAndEnds());
    // Ended normally, it leaves no lock behind; the next start is a first one again.
    EXPECT_FALSE(fs::exists(LockFile()));
    ASSERT_NO_THROW(m_second.Start(m_first.RouteFolder()));
    EXPECT_TRUE(EndedNormally(m_second.Stop(SIGTERM)));
}

// A Kalmo killed (or crashed) leaves its lock file; the system has released the lock itself.
TEST_F(SecondStartTest, AKilledKalmoKeepsNoLaterStartOut) {
    ASSERT_NO_THROW(m_first.Start());
    ASSERT_EQ(m_first.Stop(SIGKILL) & 0x7f, SIGKILL);
    ASSERT_TRUE(fs::exists(LockFile()));
    ASSERT_NO_THROW(m_first.Start());
    ASSERT_NO_FATAL_FAILURE(ExpectSecondStartEnds());
    ASSERT_NO_FATAL_FAILURE(ExpectFirstGoesOnAndEnds());
    EXPECT_FALSE(fs::exists(LockFile()));
}

// Started at the same moment, exactly one of them runs.
TEST_F(SecondStartTest, OfTwoStartedTogetherExactlyOneRuns) {
    m_first.Start({});
    m_second.Start({});
    int firstStatus = -1;
    int secondStatus = -1;
    ASSERT_TRUE(WaitFor(
        [&] {
            if (firstStatus == -1 && m_first.Pid() > 0) {
                firstStatus = m_first.WaitForExit(0ms);
            }
            if (secondStatus == -1 && m_second.Pid() > 0) {
                secondStatus = m_second.WaitForExit(0ms);
            }
            return firstStatus != -1 || secondStatus != -1;
        },
        20s));
    KalmoProcess& running = firstStatus == -1 ? m_first : m_second;
    EXPECT_TRUE(EndedNormally(firstStatus == -1 ? secondStatus : firstStatus));
    EXPECT_TRUE(WaitFor([&] { return running.Watching(m_first.RouteFolder()); }, 20s));
    // Neither ends later on its own account.
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(running.Running());
    EXPECT_TRUE(EndedNormally(running.Stop(SIGTERM)));
}

// Where no lock file can be made beside the settings file (here a folder stands in its place; a read-only
// program folder does the same), the program starts all the same, and a second start still ends.
TEST_F(SecondStartTest, WithoutALockFileTheSecondStartStillEnds) {
    fs::create_directory(LockFile());
    ASSERT_NO_THROW(m_first.Start());
    ASSERT_NO_FATAL_FAILURE(ExpectSecondStartEnds());
    ASSERT_NO_FATAL_FAILURE(ExpectFirstGoesOnAndEnds());
    EXPECT_TRUE(fs::is_directory(LockFile()));
}

// A first Kalmo that holds the settings file but does not answer (here stopped; busy for seconds in a large
// upload, or hung): the second start gives up after a few seconds, says so on standard error and in a message
// box that waits for the user, and writes nothing.
TEST_F(SecondStartTest, AFirstKalmoThatDoesNotAnswerIsTold) {
    ASSERT_NO_THROW(m_first.Start());
    const std::string before = ReadFile(m_first.SettingsFile());
    ASSERT_EQ(::kill(m_first.Pid(), SIGSTOP), 0);
    m_second.Start({});
    const std::string told = "Kalmo: Ein anderes Kalmo arbeitet schon mit der Einstellungsdatei " +
                             m_first.SettingsFile().string();
    EXPECT_TRUE(WaitFor([&] { return m_second.ErrorOutput().find(told) != std::string::npos; }, 20s))
        << m_second.ErrorOutput();
    EXPECT_TRUE(m_second.Running()) << "the message box waits for the user";
    EXPECT_NE(m_second.Stop(SIGKILL), -1);
    ASSERT_EQ(::kill(m_first.Pid(), SIGCONT), 0);
    EXPECT_EQ(ReadFile(m_first.SettingsFile()), before);
    ASSERT_NO_FATAL_FAILURE(ExpectFirstGoesOnAndEnds());
}

struct LinkCase {
    const char* label;
    bool fileThere;         // whether the file the links lead to exists before the first start
    std::string secondLink; // where the second program folder's Kalmo.ini leads, seen from that folder
};

void PrintTo(const LinkCase& c, std::ostream* os) {
    *os << c.label;
}

// Two program folders whose Kalmo.ini is a link to one file (settings shared between two copies of the
// program): one Kalmo per file, whatever leads there. The second start ends at once, and the first writes the
// file at its end, where the links lead, leaving them links.
class SharedSettingsTest : public testing::TestWithParam<LinkCase> {
protected:
    fs::path Shared() const { return m_first.Folder() / "Gemeinsam" / "Kalmo.ini"; }

    KalmoProcess m_first;
    KalmoProcess m_second;
};

TEST_P(SharedSettingsTest, OneKalmoPerFileTheLinksLeadTo) {
    const LinkCase& c = GetParam();
    fs::create_directories(Shared().parent_path());
    if (c.fileThere) {
        WriteFile(Shared(),
                  "[Mainform]\r\nCB_DaveruroroPfad_Text=" + m_first.RouteFolder().string() + "\r\n");
    }
    // The second folder reaches the shared one through a link to the folder as well, and a chain of links.
    fs::create_directory_symlink(Shared().parent_path(), m_second.Folder() / "Verweis");
    fs::create_symlink("Verweis/Kalmo.ini", m_second.Folder() / "Kette");
    fs::create_symlink(Shared(), m_first.SettingsFile());
    fs::create_symlink(c.secondLink, m_second.SettingsFile());
    const std::string before = ReadFile(Shared());

    ASSERT_NO_THROW(m_first.Start());
    m_second.Start({});
    EXPECT_TRUE(EndedNormally(m_second.WaitForExit(10s))) << "both run on one settings file";
    EXPECT_EQ(fs::exists(Shared()), c.fileThere);
    EXPECT_EQ(ReadFile(Shared()), before);

    EXPECT_TRUE(EndedNormally(m_first.Stop(SIGTERM)));
    EXPECT_NE(ReadFile(Shared()).find("\r\nNormPos=0,0,576,620\r\n"), std::string::npos);
    EXPECT_TRUE(fs::is_symlink(m_first.SettingsFile()));
    EXPECT_TRUE(fs::is_symlink(m_second.SettingsFile()));
}

INSTANTIATE_TEST_SUITE_P(Table, SharedSettingsTest,
                         testing::Values(LinkCase{"ToAFileThatExists", true, "Verweis/Kalmo.ini"},
                                         // A link whose file is missing: the first write at the end makes it.
                                         LinkCase{"ToAFileNotThereYet", false, "Verweis/Kalmo.ini"},
                                         LinkCase{"ThroughAChainOfLinks", false, "Kette"}),
                         [](const testing::TestParamInfo<LinkCase>& c) {
                             return std::string(c.param.label);
                         });

} // namespace
} // namespace kalmo::test
