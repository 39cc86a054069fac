// The delivery against its real workers and the stand-in handheld: what a tick carries, and what it reports
// when the handheld or the route files refuse.

#include "tests/delivery/DeliveryFixture.h"

#include <iterator>
#ifdef _WIN32
#include <windows.h>

namespace {

// Opened for reading and writing and shared with nobody, as a planner that saves holds its file; null when it
// cannot be (here, outside the program's namespace, the system's handle type is the only one of its name).
void* HoldWithoutSharing(const wchar_t* path) {
    const HANDLE handle = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

} // namespace
#else
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace kalmo::test {
namespace {

namespace fs = std::filesystem;

const std::string Target = "\\SD CARD\\ITN\\Route.itn";

// Another program holding a file as a planner does while it saves: on Windows opened without sharing, on
// Linux under a write lease, which makes any other open wait or, asked not to, fail at once.
class HeldFile {
public:
    explicit HeldFile(const fs::path& path);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool Holds() const { return m_holds; }

private:
    bool m_holds = false;
#ifdef _WIN32
    void* m_handle = nullptr;
#else
    pid_t m_holder = -1;
#endif
};

#ifdef _WIN32
HeldFile::HeldFile(const fs::path& path) : m_handle(HoldWithoutSharing(path.c_str())) {
    m_holds = m_handle != nullptr;
}

HeldFile::~HeldFile() {
    if (m_holds) {
        ::CloseHandle(m_handle);
    }
}
#else
// The lease is taken in a child process: a lease is broken by opens of other processes.
HeldFile::HeldFile(const fs::path& path) {
    int ready[2];
    if (::pipe(ready) != 0) {
        return;
    }
    m_holder = ::fork();
    if (m_holder == 0) {
        ::close(ready[0]);
        // The signal that asks it to give the lease up is let pass.
        ::signal(SIGIO, SIG_IGN);
        const int fd = ::open(path.c_str(), O_RDWR);
        const char held = fd >= 0 && ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0 ? 'y' : 'n';
        ssize_t written = ::write(ready[1], &held, 1);
        (void)written;
        // Holds the lease until ended; a broken lease is not given up, as a planner that is busy saving does
        // not.
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char held = 'n';
    m_holds = m_holder > 0 && ::read(ready[0], &held, 1) == 1 && held == 'y';
    ::close(ready[0]);
}

HeldFile::~HeldFile() {
    if (m_holder > 0) {
        ::kill(m_holder, SIGKILL);
        ::waitpid(m_holder, nullptr, 0);
    }
}
#endif

class RetryTest : public DeliveryTest {
protected:
    // Three failed writes of Route.txt, each seen by a monitor pass that found the handheld still attached,
    // and the one report of them.
    void FailThreeTimes(const std::string& reason) {
        for (int attempt = 1; attempt <= 3; ++attempt) {
            SCOPED_TRACE(attempt);
            const std::uint64_t passes = Monitor().AttachedPasses();
            ASSERT_TRUE(WaitUntil([&] { return Monitor().AttachedPasses() > passes; }));
            RunTick();
            EXPECT_EQ(Shown().back(), (attempt < 3 ? "failed " : "waiting ") + Target);
            EXPECT_EQ(QueuedCount(), attempt < 3 ? 1 : 0);
        }
        EXPECT_EQ(
            Messages(),
            Texts{"Die Reiseroute \\SD CARD\\ITN\\Route.itn lässt sich nicht auf den Pocket PC übertragen "
                  "(3 Versuche): " +
                  reason +
                  " Kalmo versucht es in wachsenden Abständen weiter, höchstens einmal in der Minute, und "
                  "sofort, wenn der Pocket PC wieder verbunden, auf ihm eine Datei gelöscht oder die "
                  "Wegliste geändert wird."});
        m_events.clear();
    }
    // Ticks until the handheld is asked to make a file; how many it took, or 0 after limit.
    int TicksUntilCreate(int limit) {
        m_standin.ResetRecord();
        for (int tick = 1; tick <= limit; ++tick) {
            RunTick();
            if (m_standin.Calls("CeCreateFile") > 0) {
                return tick;
            }
        }
        return 0;
    }
};

// A handheld that refuses an itinerary (here: a folder of its name on the card) is not asked once a second
// for ever: after three failures in a row the route list is reported once, then tried after 5 ticks, 10, 20,
// ... up to one a minute; a change of the route list tries it at once.
TEST_F(RetryTest, AnItineraryRefusedThreeTimesIsReportedOnceAndTriedAtGrowingIntervals) {
    fs::create_directory(DeviceFolder() / "Route.itn");
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(QueueRoute("Route.txt", TwoWayPoints));
    ASSERT_TRUE(WaitForConnection());
    ASSERT_NO_FATAL_FAILURE(FailThreeTimes("Der Pocket PC legt die Datei nicht an."));
    EXPECT_EQ(TicksUntilCreate(100), 5);
    EXPECT_EQ(TicksUntilCreate(100), 10);
    EXPECT_EQ(TicksUntilCreate(100), 20);
    EXPECT_TRUE(Messages().empty());

    // Room is made on the card: the next retry goes through.
    fs::remove(DeviceFolder() / "Route.itn");
    EXPECT_EQ(TicksUntilCreate(100), 40);
    EXPECT_EQ(ReadFile(DeviceFolder() / "Route.itn"), TwoWayPointsItinerary);
    EXPECT_EQ(Shown().back(), "delivered " + Target);
    EXPECT_EQ(TicksUntilCreate(100), 0);

    // A changed route list is tried at once, and its count starts afresh.
    fs::remove(DeviceFolder() / "Route.itn");
    fs::create_directory(DeviceFolder() / "Route.itn");
    ASSERT_NO_FATAL_FAILURE(QueueRoute("Route.txt", TwoWayPoints));
    ASSERT_NO_FATAL_FAILURE(FailThreeTimes("Der Pocket PC legt die Datei nicht an."));
    fs::remove(DeviceFolder() / "Route.itn");
    ASSERT_NO_FATAL_FAILURE(QueueRoute("Route.txt", TwoWayPoints));
    RunTick();
    EXPECT_EQ(ReadFile(DeviceFolder() / "Route.itn"), TwoWayPointsItinerary);
    EXPECT_TRUE(Messages().empty());
}

// Writes that fail because the handheld has just gone, before the monitor has noticed, are no refusal: they
// do not count, and the route list waits for the handheld.
TEST_F(DeliveryTest, FailuresWhileTheHandheldGoesAwayDoNotCount) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(QueueRoute("Route.txt", TwoWayPoints));
    ASSERT_TRUE(WaitForConnection());
    const fs::path away = m_handheld.Path().parent_path() / (m_handheld.Path().filename().string() + ".weg");
    fs::rename(m_handheld.Path(), away);
    // Quicker than the monitor's next pass, which would stop the ticks from trying at all.
    for (int attempt = 0; attempt < 3; ++attempt) {
        RunTick();
    }
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(QueuedCount(), 1);
    fs::rename(away, m_handheld.Path());
    ASSERT_TRUE(WaitForConnection());
    RunTick();
    EXPECT_EQ(ReadFile(DeviceFolder() / "Route.itn"), TwoWayPointsItinerary);
}

// A name the handheld refuses would fail on every tick: it is reported once and not queued again. The
// itinerary's name is formed from the route list's whole name: "c:d.txt" never becomes "d.itn" and replaces
// the file of that name.
TEST_F(DeliveryTest, RouteListWhoseNameTheHandheldRefusesIsReportedAndDropped) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows makes no file of a name that the handheld refuses";
#endif
    WriteFile(DeviceFolder() / "d.itn", "d");
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(WaitForConnection());
    for (const std::string name : {"a*b", "c:d"}) {
        SCOPED_TRACE(name);
        m_events.clear();
        ASSERT_NO_FATAL_FAILURE(QueueRoute(name + ".txt", TwoWayPoints));
        RunTick();
        EXPECT_EQ(QueuedCount(), 0);
        const std::string target = "\\SD CARD\\ITN\\" + name + ".itn";
        EXPECT_EQ(Shown(), Texts{"refused " + target});
        EXPECT_EQ(Messages(), Texts{"Die Reiseroute " + target +
                                    " kann auf dem Pocket PC nicht angelegt werden: der Name ist dort nicht "
                                    "erlaubt."});
    }
    EXPECT_EQ(ReadFile(DeviceFolder() / "d.itn"), "d");
    EXPECT_EQ(std::distance(fs::directory_iterator(DeviceFolder()), fs::directory_iterator()), 1);
}

// Route lists written into a folder that is not watched would never arrive: while the route folder is
// missing the delivery says so, once each time it goes, and once it is made its route lists are carried.
TEST_F(DeliveryTest, AMissingRouteFolderIsToldOnceAndWatchedOnceItIsMade) {
    using State = TFileChangeThread::FolderState;
    fs::remove_all(RouteFolder());
    m_delivery.Start(RouteFolder().string());
    ASSERT_TRUE(WaitUntil([this] { return Watcher().State() == State::Missing; }));
    RunTick();
    RunTick();
    const std::string missing =
        "Den Ordner \"" + RouteFolder().string() +
        "\" für die Weglisten gibt es nicht. Kalmo überwacht ihn, sobald es ihn gibt.";
    EXPECT_EQ(Messages(), Texts{missing});

    fs::create_directory(RouteFolder());
    WriteFile(RouteFolder() / "Route.txt", TwoWayPoints);
    ASSERT_TRUE(
        WaitUntil([this] { return Watcher().Watching() && QueuedCount() == 1; }, std::chrono::seconds(5)));
    ASSERT_TRUE(WaitForConnection());
    RunTick();
    EXPECT_EQ(ReadFile(DeviceFolder() / "Route.itn"), TwoWayPointsItinerary);

#ifndef _WIN32 // Wine tells nothing of a watched folder that is removed
    fs::remove_all(RouteFolder());
    ASSERT_TRUE(WaitUntil([this] { return Watcher().State() == State::Missing; }));
    RunTick();
    EXPECT_EQ(Messages(), (Texts{missing, missing}));
    fs::create_directory(RouteFolder());
    ASSERT_TRUE(WaitUntil([this] { return Watcher().Watching(); }, std::chrono::seconds(5)));
    fs::remove(DeviceFolder() / "Route.itn");
    ASSERT_NO_FATAL_FAILURE(QueueRoute("Route.txt", TwoWayPoints));
    RunTick();
    EXPECT_EQ(ReadFile(DeviceFolder() / "Route.itn"), TwoWayPointsItinerary);
#endif
}

TEST_F(DeliveryTest, AnUnreadableRouteListIsToldAndTheNextTickGoesOn) {
#ifndef __linux__
    GTEST_SKIP() << "needs a file that opens but cannot be read";
#endif
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(WaitForConnection());
    // A regular file whose reading fails, whoever runs the test.
    const std::string unreadable = "/proc/self/mem";
    Watcher().RouteQueue()->Add(unreadable);
    ASSERT_NO_FATAL_FAILURE(QueueRoute("Route.txt", TwoWayPoints));
    RunTick();
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].rfind("Datei " + unreadable + " kann nicht geöffnet werden. ", 0), 0u)
        << Messages()[0];
    EXPECT_EQ(QueuedCount(), 1);
    RunTick();
    EXPECT_EQ(ReadFile(DeviceFolder() / "Route.itn"), TwoWayPointsItinerary);
}

// Another program that holds a route list (a planner that keeps it open without sharing it on Windows, a
// lease on Linux) makes the read fail for the moment: the route list is told once, waits, and arrives once it
// can be read, without being written again.
TEST_F(DeliveryTest, ARouteListHeldByAnotherProgramWaitsAndArrivesOnceItIsFree) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(WaitForConnection());
    ASSERT_NO_FATAL_FAILURE(QueueRoute("Tour.txt", TwoWayPoints));
    {
        const HeldFile held(RouteFolder() / "Tour.txt");
        ASSERT_TRUE(held.Holds()) << "the file could not be held";
        for (int tick = 0; tick < 3; ++tick) {
            RunTick();
        }
        EXPECT_FALSE(fs::exists(DeviceFolder() / "Tour.itn"));
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_EQ(Messages()[0].rfind("Die Wegliste " + (RouteFolder() / "Tour.txt").string() +
                                          " kann gerade nicht gelesen werden (",
                                      0),
                  0u)
            << Messages()[0];
        EXPECT_NE(Messages()[0].find("). Kalmo liest sie in wachsenden Abständen wieder"), std::string::npos);
    }
    // The first retry comes five ticks after the failure.
    for (int tick = 0; tick < RouteUpload::FirstRetryTicks && !fs::exists(DeviceFolder() / "Tour.itn");
         ++tick) {
        RunTick();
    }
    EXPECT_EQ(ReadFile(DeviceFolder() / "Tour.itn"), TwoWayPointsItinerary);
    EXPECT_EQ(Messages().size(), 1u);
}

// A route list without a way point is told, once for each version of it: queued again unchanged it is not
// told again, written anew it is.
TEST_F(DeliveryTest, ARouteListWithoutWayPointsIsToldOnceForEachVersion) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(WaitForConnection());
    const std::string empty = "rechts abbiegen bei (1,2) x.\r\nkein Wegpunkt\r\n";
    ASSERT_NO_FATAL_FAILURE(QueueRoute("leer.txt", empty));
    RunTick();
    const std::string path = (RouteFolder() / "leer.txt").string();
    const Texts told = {"Keine Wegpunkte in " + path + ", nichts geschrieben."};
    EXPECT_EQ(Messages(), told);
    Watcher().RouteQueue()->Add(path);
    RunTick();
    EXPECT_EQ(Messages(), told);
    ASSERT_NO_FATAL_FAILURE(QueueRoute("leer.txt", empty + "noch immer keiner\r\n"));
    RunTick();
    EXPECT_EQ(Messages(), (Texts{told[0], told[0]}));
    EXPECT_FALSE(fs::exists(DeviceFolder() / "leer.itn"));
    EXPECT_TRUE(Shown().empty());
}

// A relative route folder (the first start's "Eigene Dateien") is named as the folder it stands for.
TEST_F(DeliveryTest, AMissingRelativeRouteFolderIsNamedAsTheFolderItStandsFor) {
    const std::string relative = "kalmo-fehlt-" + std::to_string(::getpid());
    ASSERT_FALSE(fs::exists(relative));
    m_delivery.Start(relative);
    ASSERT_TRUE(WaitUntil([this] { return Watcher().State() == TFileChangeThread::FolderState::Missing; }));
    RunTick();
    EXPECT_EQ(Messages(),
              Texts{"Den Ordner \"" + (fs::current_path() / relative).string() +
                    "\" für die Weglisten gibt es nicht. Kalmo überwacht ihn, sobald es ihn gibt."});
}

} // namespace
} // namespace kalmo::test
