// The window's lifetime as the logic runs it (FormCreate, the first show, closing, FormDestroy), and the
// route folder field's own behaviour.

#include "platform/FileSystem.h"
#include "tests/window/LogicFixture.h"

#include <cstdlib>
#include <optional>
#include <string>
#ifdef _WIN32
#include <windows.h>
#endif

namespace kalmo::test {
namespace {

namespace fs = std::filesystem;

class LifetimeTest : public LogicTest {};

TEST_F(LifetimeTest, NothingRunsBeforeTheFirstShowAndTheConstructorLeavesTheFaceAlone) {
    Create();
    EXPECT_TRUE(m_face.calls.empty());
    ASSERT_NE(Logic().Delivery(), nullptr);
    EXPECT_EQ(Watcher().RouteQueue(), nullptr);
    EXPECT_FALSE(WaitUntil([this] { return Monitor().Connected(); }, std::chrono::milliseconds(200)));
    EXPECT_EQ(Logic().FolderText(), "Eigene Dateien");
}

TEST_F(LifetimeTest, FirstShowHidesTheNoticeAndStartsWorkersAndTimer) {
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    EXPECT_FALSE(m_face.noticeVisible);
    EXPECT_TRUE(m_face.timerStarted);
    EXPECT_EQ(m_face.folder, Text(RouteFolder()));
    EXPECT_EQ(Watcher().WatchPath(), Text(RouteFolder()));
    EXPECT_TRUE(WaitForConnection());
}

TEST_F(LifetimeTest, ShowingAgainStartsNothingAgainAndAPickedFolderWaitsForTheNextStart) {
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    TempFolder other("kalmo-other-");
    Logic().FolderChosen(Text(other.Path()));
    ASSERT_TRUE(m_face.noticeVisible);
    m_face.calls.clear();
    Logic().Show();
    EXPECT_TRUE(m_face.calls.empty());
    EXPECT_TRUE(m_face.noticeVisible);
    // The watcher was handed the folder once, at the first show.
    EXPECT_EQ(Watcher().WatchPath(), Text(RouteFolder()));
}

TEST_F(LifetimeTest, ClosingEndsAtOnceWhetherTheWatcherIsBlockedOrNeverOpenedItsFolder) {
    for (const bool opened : {true, false}) {
        SCOPED_TRACE(opened);
        if (opened) {
            ASSERT_NO_FATAL_FAILURE(ShowWindow());
            ASSERT_TRUE(WaitForConnection());
        } else {
            WriteFile(IniPath(),
                      "[Mainform]\r\nCB_DaveruroroPfad_Text=" + Text(RouteFolder() / "fehlt") + "\r\n");
            Create();
            Logic().Show();
        }
        // The watcher sits in its change read and nothing changes in the folder, so only cancelling the read
        // lets it end. A hang here is caught by the test's time limit.
        CloseWindow();
        EXPECT_NE(ReadFile(IniPath()).find("[Mainform]"), std::string::npos);
    }
}

// A face that is being destroyed must not be called: a logic destroyed without FormDestroy only stops the
// workers.
TEST_F(LifetimeTest, DestroyedWithoutFormDestroyItStopsTheWorkersAndCallsNoFace) {
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    m_face.calls.clear();
    m_logic.reset();
    EXPECT_TRUE(m_face.calls.empty());
}

TEST_F(LifetimeTest, TheSessionsEndWritesTheFileBeforeItReturns) {
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    fs::remove(IniPath());
    EXPECT_EQ(Logic().EndSession(), "");
    EXPECT_NE(ReadFile(IniPath()).find("CB_DaveruroroPfad_Text=" + Text(RouteFolder()) + "\r\n"),
              std::string::npos);
    EXPECT_EQ(Logic().Delivery(), nullptr);

    // A file that cannot be written is told to the caller, which shows it.
    Create();
    Logic().Show();
    fs::remove_all(m_settingsFolder.Path());
    const std::string message = Logic().EndSession();
    EXPECT_EQ(message.rfind("Einstellungsdatei " + Text(IniPath()) + " kann nicht geschrieben werden. ", 0),
              0u)
        << message;
}

// The user's own folder (HomeFolder) for the length of a test: a folder of the test's, or one that is
// missing.
class HomeAt {
public:
    explicit HomeAt(const std::string& folder) : m_before(Get()) { Set(folder.c_str()); }
    ~HomeAt() { Set(m_before ? m_before->c_str() : nullptr); }
    HomeAt(const HomeAt&) = delete;
    HomeAt& operator=(const HomeAt&) = delete;

private:
#ifdef _WIN32
    static constexpr const char* Name = "USERPROFILE";
    static void Set(const char* value) {
        ::SetEnvironmentVariableA(Name, value);
    }
    static std::optional<std::string> Get() {
        char value[32768];
        const DWORD length = ::GetEnvironmentVariableA(Name, value, sizeof value);
        return length > 0 && length < sizeof value ? std::optional<std::string>(value) : std::nullopt;
    }
#else
    static constexpr const char* Name = "HOME";
    static void Set(const char* value) {
        value ? ::setenv(Name, value, 1) : ::unsetenv(Name);
    }
    static std::optional<std::string> Get() {
        const char* value = std::getenv(Name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
#endif
    std::optional<std::string> m_before;
};

class RouteFolderFieldTest : public LogicTest {
protected:
    RouteFolderFieldTest() { Create(); }
    TempFolder m_home{"kalmo-home-"};
};

TEST_F(RouteFolderFieldTest, TheBrowserStartsAtTheFolderShownIfItExistsElseAtTheHomeFolderElseAtTheRoot) {
    const std::string root(1, PathSeparator);
    const std::string home = Text(m_home.Path());
    WriteFile(RouteFolder() / "datei", "x");
    struct Case {
        std::string text;
        std::string start;
    };
    for (const bool homeThere : {true, false}) {
        SCOPED_TRACE(homeThere ? "home folder there" : "home folder missing");
        const HomeAt homeAt(homeThere ? home : home + PathSeparator + "fehlt");
        const std::string elsewhere = homeThere ? home : root;
        m_logic.reset();
        Create();
        // "Eigene Dateien" as designed, below a current folder that has none.
        EXPECT_EQ(Logic().BrowseStartFolder(), elsewhere);
        for (const Case& c :
             {Case{Text(RouteFolder()), Text(RouteFolder())}, Case{Text(RouteFolder() / "fehlt"), elsewhere},
              Case{Text(RouteFolder() / "datei"), elsewhere}}) {
            SCOPED_TRACE(c.text);
            Logic().FolderChosen(c.text);
            EXPECT_EQ(Logic().BrowseStartFolder(), c.start);
        }
    }
}

TEST_F(RouteFolderFieldTest, AnEmptyFieldStartsAtTheFolderLastChosenInThisRun) {
    const HomeAt homeAt(Text(m_home.Path()));
    WriteFile(IniPath(), "[Mainform]\r\nCB_DaveruroroPfad_Text=\r\n");
    for (const bool chosenBefore : {false, true}) {
        SCOPED_TRACE(chosenBefore);
        m_logic.reset();
        Create();
        if (chosenBefore) {
            Logic().FolderChosen(Text(RouteFolder()));
        }
        Logic().Show();
        ASSERT_EQ(Logic().FolderText(), "");
        EXPECT_EQ(Logic().BrowseStartFolder(), chosenBefore ? Text(RouteFolder()) : Text(m_home.Path()));
    }
}

TEST_F(RouteFolderFieldTest, AChosenFolderReplacesTheTextAndShowsTheNotice) {
    Logic().Show();
    ASSERT_FALSE(m_face.noticeVisible);
    Logic().FolderChosen(Text(RouteFolder()));
    EXPECT_EQ(m_face.folder, Text(RouteFolder()));
    EXPECT_EQ(Logic().FolderText(), Text(RouteFolder()));
    EXPECT_TRUE(m_face.noticeVisible);
}

TEST_F(RouteFolderFieldTest, TheSameTextOrAnEmptyAnswerChangesNothing) {
    Logic().Show();
    m_face.calls.clear();
    Logic().FolderChosen("Eigene Dateien");
    Logic().FolderChosen("");
    Logic().PathDropped("");
    EXPECT_TRUE(m_face.calls.empty());
    EXPECT_FALSE(m_face.noticeVisible);
}

// Kalmo.ini keeps a value on one line: a folder whose name holds a line break would come back from it at the
// next start as another folder. It is refused, picked or dropped.
TEST_F(RouteFolderFieldTest, AFolderWhoseNameHoldsALineBreakIsRefused) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows makes no such name";
#endif
    Logic().Show();
    for (const char* name : {"a\nb", "a\rb"}) {
        const fs::path folder = RouteFolder() / name;
        fs::create_directory(folder);
        Logic().FolderChosen(Text(folder));
        Logic().PathDropped(Text(folder));
    }
    EXPECT_EQ(Logic().FolderText(), "Eigene Dateien");
    EXPECT_FALSE(m_face.noticeVisible);
    ASSERT_EQ(m_face.errors.size(), 4u);
    EXPECT_EQ(m_face.errors[0], "Der Ordner \"" + Text(RouteFolder() / "a\nb") +
                                    "\" kann nicht verwendet werden: sein Name enthält einen Zeilenumbruch, "
                                    "den die Einstellungsdatei nicht aufnehmen kann.");
}

TEST_F(RouteFolderFieldTest, ADroppedFolderGivesItsPathAndADroppedFileItsFolder) {
    WriteFile(RouteFolder() / "Route.txt", "x");
    const std::string folder = Text(RouteFolder());
    const std::string separator(1, PathSeparator);
    struct Case {
        std::string dropped;
        std::string text;
    };
    for (const Case& c :
         {Case{folder, folder}, Case{folder + separator, folder},
          Case{Text(RouteFolder() / "Route.txt"), folder + separator},
          Case{Text(RouteFolder() / "weg.txt"), folder + separator}, Case{separator, separator}}) {
        SCOPED_TRACE(c.dropped);
        Logic().PathDropped(c.dropped);
        EXPECT_EQ(Logic().FolderText(), c.text);
        EXPECT_EQ(m_face.folder, c.text);
    }
}

} // namespace
} // namespace kalmo::test
