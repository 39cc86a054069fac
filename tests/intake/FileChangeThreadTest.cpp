#include "conversion/RouteKinds.h"
#include "intake/TFileChangeThread.h"
#include "platform/FileSystem.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestWait.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>

namespace kalmo {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using test::WaitUntil;
using Lines = std::vector<std::string>;

// The watcher with a hand on its change reads: it can hold the reading back until released, make every read
// fail, and tells what the reads returned.
class Watcher : public TFileChangeThread {
public:
    // The kinds of route file Kalmo reads decide which names count, as in the program.
    Watcher() : TFileChangeThread(IsRouteFile) {}
    ~Watcher() override {
        Terminate();
        CloseDirHandle();
        WaitFor();
    }

    bool holdBack = false; // set before Start: the first read waits for release
    Event release;
    std::atomic<bool> failReads{false};
    std::atomic<int> reads{0};
    std::atomic<int> overflows{0};
    std::atomic<int> readsAtOverflow{0}; // the read that reported the last overflow
    std::atomic<std::size_t> largestBatch{0};

protected:
    FolderReadResult ReadChanges(FolderChangeBatch& batch) override {
        ++reads;
        if (holdBack &&
            WaitForSignal(release.Handle(), StopEvent(), milliseconds(-1)) == WaitResult::Stopped) {
            batch.Clear();
            return FolderReadResult::Cancelled;
        }
        if (failReads) {
            errno = EIO;
            return FolderReadResult::Failed;
        }
        const FolderReadResult result = TFileChangeThread::ReadChanges(batch);
        if (batch.overflow) {
            readsAtOverflow = reads.load();
            ++overflows;
        }
        largestBatch = std::max(largestBatch.load(), batch.changes.size());
        return result;
    }
};

class WatcherTest : public testing::Test {
protected:
    WatcherTest() : m_temp("kalmo-watch-"), m_dir(m_temp.Path()) {
        fs::create_directories(m_dir / "route folder");
    }

    // The watched folder; a blank in its name, as a user's folders have.
    fs::path Folder() const { return m_dir / "route folder"; }
    std::string PathOf(const std::string& name) const { return JoinPath(Folder().string(), name); }

    void StartWatching(Watcher& watcher) {
        watcher.SetWatchPath(Folder().string());
        watcher.Start();
        ASSERT_TRUE(WaitUntil([&] { return watcher.Watching(); }));
    }

    static void Write(const fs::path& path, const std::string& text = "bei (1,2) Ziel\r\n") {
        std::ofstream(path, std::ios::binary) << text;
    }

    // Writes a marker route list and waits until it is queued. Changes reach the watcher in the order they
    // happened, so every earlier change has been handled by then: what is not queued now never will be.
    void Settle(Watcher& watcher, const std::string& marker = "zz-marker.txt") {
        Write(Folder() / marker);
        ASSERT_TRUE(WaitUntil([&] { return watcher.RouteQueue()->IndexOf(PathOf(marker)) >= 0; }));
    }

    static Lines Queued(const Watcher& watcher) { return watcher.RouteQueue()->Lines(); }

    // The window's side: takes the oldest path.
    static std::string Take(const Watcher& watcher) {
        const auto queue = watcher.RouteQueue();
        std::string path = queue->Get(0);
        queue->Delete(0);
        return path;
    }

    test::TempFolder m_temp;
    fs::path m_dir;
};

TEST_F(WatcherTest, QueuesRouteListsOnlyByTheirExtension) {
    Watcher watcher;
    StartWatching(watcher);
    for (const char* name : {"a.Txt", "b.TXT", "c.txt", ".txt", "Route.txt.bak", "notes.doc", "Route",
                             "Route.", "Route.txtx", "Route.tx", "txt", "d.t\xc3\xa4t"}) {
        Write(Folder() / name);
    }
    // Subfolders: neither the files in them nor a folder named like a route list count.
    fs::create_directory(Folder() / "sub");
    Write(Folder() / "sub" / "inner.txt");
    fs::create_directory(m_dir / "dir");
    fs::rename(m_dir / "dir", Folder() / "dir.txt");
    Settle(watcher);
    EXPECT_EQ(Queued(watcher), (Lines{PathOf("a.Txt"), PathOf("b.TXT"), PathOf("c.txt"), PathOf(".txt"),
                                      PathOf("zz-marker.txt")}));
}

TEST_F(WatcherTest, APathWaitsAtMostOnceAndIsQueuedAgainAfterItWasTaken) {
    Watcher watcher;
    StartWatching(watcher);
    for (int i = 0; i < 5; ++i) {
        Write(Folder() / "Route.txt", "version " + std::to_string(i));
    }
    Write(Folder() / "ROUTE.TXT"); // another file here, but the same path with letter case ignored
    Settle(watcher);
    EXPECT_EQ(Queued(watcher), (Lines{PathOf("Route.txt"), PathOf("zz-marker.txt")}));

    EXPECT_EQ(Take(watcher), PathOf("Route.txt"));
    Write(Folder() / "Route.txt");
    Settle(watcher, "zz-marker2.txt");
    EXPECT_EQ(Queued(watcher),
              (Lines{PathOf("zz-marker.txt"), PathOf("Route.txt"), PathOf("zz-marker2.txt")}));
}

TEST_F(WatcherTest, EveryChangeOfOneReadIsQueued) {
    Watcher watcher;
    watcher.holdBack = true;
    StartWatching(watcher);
    ASSERT_TRUE(WaitUntil([&] { return watcher.reads > 0; }));
    Write(Folder() / "one.txt");
    Write(Folder() / "two.txt");
    Write(Folder() / "three.txt");
    watcher.release.Set();
    ASSERT_TRUE(WaitUntil([&] { return watcher.RouteQueue()->Count() == 3; }));
    EXPECT_EQ(Queued(watcher), (Lines{PathOf("one.txt"), PathOf("two.txt"), PathOf("three.txt")}));
#ifndef _WIN32
    // Windows may end a read at the first change and hand the rest to the next.
    EXPECT_EQ(watcher.largestBatch, 3u) << "the three changes came in one read";
#endif
}

#ifdef _WIN32
// Windows tells no close after writing: a route list is queued at its changes, and again at a change after it
// was taken, so that the last version is the one converted.
TEST_F(WatcherTest, ARouteListIsQueuedAgainAtEachChangeWhileItIsWritten) {
    Watcher watcher;
    StartWatching(watcher);
    std::ofstream route(Folder() / "Route.txt", std::ios::binary);
    for (int piece = 0; piece < 3; ++piece) {
        route << "bei (" << piece << ",1) Punkt\r\n" << std::flush;
        ASSERT_TRUE(WaitUntil([&] { return watcher.RouteQueue()->IndexOf(PathOf("Route.txt")) >= 0; }))
            << "piece " << piece;
        Settle(watcher, "marker" + std::to_string(piece) + ".txt");
        while (watcher.RouteQueue()->Count() > 0) {
            Take(watcher);
        }
    }
}
#else
TEST_F(WatcherTest, ARouteListIsQueuedOnlyWhenItsWriterHasClosedIt) {
    Watcher watcher;
    StartWatching(watcher);
    {
        std::ofstream route(Folder() / "Route.txt", std::ios::binary);
        for (int piece = 0; piece < 3; ++piece) {
            route << "bei (" << piece << ",1) Punkt\r\n" << std::flush;
            Settle(watcher, "marker" + std::to_string(piece) + ".txt");
            EXPECT_EQ(watcher.RouteQueue()->IndexOf(PathOf("Route.txt")), -1)
                << "queued after piece " << piece;
        }
    }
    ASSERT_TRUE(WaitUntil([&] { return watcher.RouteQueue()->IndexOf(PathOf("Route.txt")) >= 0; }));
}
#endif

TEST_F(WatcherTest, RemovalsAndRenamingsAreQueued) {
    Write(Folder() / "old.txt");
    Write(Folder() / "gone.txt");
    Write(Folder() / "draft.tmp");
    Write(m_dir / "outside.txt");
    Watcher watcher;
    StartWatching(watcher);
    fs::remove(Folder() / "gone.txt");
    fs::rename(Folder() / "old.txt", Folder() / "new.txt");
    fs::rename(Folder() / "draft.tmp",
               Folder() / "saved.txt"); // a planner that saves through a temporary file
    fs::rename(m_dir / "outside.txt", Folder() / "moved in.txt");
    Settle(watcher);
    EXPECT_EQ(Queued(watcher), (Lines{PathOf("gone.txt"), PathOf("old.txt"), PathOf("new.txt"),
                                      PathOf("saved.txt"), PathOf("moved in.txt"), PathOf("zz-marker.txt")}));
}

// Another folder picked while the watcher runs takes effect at the next start: a route list written into the
// watched folder is queued under that folder's name, never under the new one's.
TEST_F(WatcherTest, PathsNameTheFolderThatWasOpened) {
    Watcher watcher;
    StartWatching(watcher);
    Write(Folder() / "first.txt");
    Settle(watcher);
    watcher.SetWatchPath("/somewhere/else");
    Write(Folder() / "second.txt");
    ASSERT_TRUE(WaitUntil([&] { return watcher.RouteQueue()->IndexOf(PathOf("second.txt")) >= 0; }));
    EXPECT_EQ(watcher.RouteQueue()->Get(0), PathOf("first.txt"));
    for (const char* name : {"first.txt", "second.txt"}) {
        EXPECT_EQ(watcher.RouteQueue()->IndexOf(JoinPath("/somewhere/else", name)), -1) << name;
    }
}

// A folder that is not there at the start is looked for once a second; once it is made, it is watched, and
// the route lists it already holds are queued: they are new to this run.
TEST_F(WatcherTest, AFolderMissingAtTheStartIsWatchedOnceItIsMade) {
    const fs::path later = m_dir / "later";
    Watcher watcher;
    watcher.SetWatchPath(later.string());
    watcher.Start();
    ASSERT_TRUE(WaitUntil([&] { return watcher.State() == TFileChangeThread::FolderState::Missing; }));
    EXPECT_EQ(watcher.OpenError(), ENOENT);
    ASSERT_NE(watcher.RouteQueue(), nullptr);
    EXPECT_FALSE(watcher.Finished());
    EXPECT_EQ(watcher.reads, 0);

    fs::create_directory(later);
    Write(later / "Route.txt");
    Write(later / "notes.doc");
    ASSERT_TRUE(WaitUntil([&] { return watcher.Watching(); }, milliseconds(5000)));
    EXPECT_EQ(watcher.State(), TFileChangeThread::FolderState::Watching);
    ASSERT_TRUE(WaitUntil([&] { return watcher.RouteQueue()->Count() >= 1; }));
    Write(later / "next.txt");
    ASSERT_TRUE(WaitUntil([&] { return watcher.RouteQueue()->Count() == 2; }));
    EXPECT_EQ(Queued(watcher),
              (Lines{JoinPath(later.string(), "Route.txt"), JoinPath(later.string(), "next.txt")}));
}

// A name that is no folder, and an empty field: the first is looked at again every second and told apart from
// a missing folder; the second names nothing, so the watcher ends at once without a queue.
TEST_F(WatcherTest, APlainFileIsNoFolderAndAnEmptyFieldNamesNone) {
    Write(m_dir / "plain file");
    {
        Watcher watcher;
        watcher.SetWatchPath((m_dir / "plain file").string());
        watcher.Start();
        ASSERT_TRUE(
            WaitUntil([&] { return watcher.State() == TFileChangeThread::FolderState::Unwatchable; }));
        EXPECT_EQ(watcher.OpenError(), ENOTDIR);
        EXPECT_FALSE(watcher.Finished());
    }
    Watcher watcher;
    watcher.SetWatchPath("");
    watcher.Start();
    ASSERT_TRUE(WaitUntil([&] { return watcher.Finished(); }));
    EXPECT_EQ(watcher.RouteQueue(), nullptr);
    EXPECT_EQ(watcher.reads, 0);
    EXPECT_EQ(watcher.FatalException(), nullptr);
}

TEST_F(WatcherTest, TerminateBeforeTheStartMeansTheBodyNeverRuns) {
    Watcher watcher;
    watcher.SetWatchPath(Folder().string());
    watcher.Terminate();
    watcher.CloseDirHandle();
    watcher.Start();
    ASSERT_TRUE(WaitUntil([&] { return watcher.Finished(); }));
    EXPECT_EQ(watcher.RouteQueue(), nullptr);
    EXPECT_EQ(watcher.DirHandle().ReadCount(), 0u);
}

// Shut-down as the window does it, and the halves of it: the stop request alone, or the closed handle alone
// (which ends watching, while the queue stays until the stop request).
TEST_F(WatcherTest, ShutDownWhileBlockedInARead) {
    for (const bool terminate : {true, false}) {
        for (const bool close : {true, false}) {
            if (!terminate && !close) {
                continue;
            }
            SCOPED_TRACE(std::string(terminate ? "Terminate " : "") + (close ? "CloseDirHandle" : ""));
            Watcher watcher;
            StartWatching(watcher);
            Write(Folder() / "Route.txt");
            ASSERT_TRUE(WaitUntil([&] { return watcher.RouteQueue()->Count() == 1; }));
            ASSERT_TRUE(WaitUntil([&] { return watcher.reads >= 2; })); // in the next read
            const auto held = watcher.RouteQueue();                     // the window in the middle of a tick

            if (terminate) {
                watcher.Terminate();
            }
            if (close) {
                watcher.CloseDirHandle();
            }
            if (!terminate) {
                ASSERT_TRUE(WaitUntil([&] { return !watcher.Watching(); }));
                EXPECT_FALSE(watcher.Finished());
                EXPECT_EQ(Queued(watcher), Lines{PathOf("Route.txt")});
                watcher.Terminate();
            }
            ASSERT_TRUE(WaitUntil([&] { return watcher.Finished(); }));
            watcher.WaitFor();
            EXPECT_EQ(watcher.RouteQueue(), nullptr);
            // Closed by the watcher when only the handle was closed; after a stop request, by the destructor.
            EXPECT_EQ(watcher.DirHandle().IsOpen(), terminate);
            // The window's copy stays usable after the watcher let go of the queue.
            EXPECT_EQ(held->Count(), 1);
            EXPECT_EQ(held->Get(0), PathOf("Route.txt"));
        }
    }
}

// The folder removed or moved away: the paths queued so far stay for the window, and a folder made again
// under the name is watched again, with the route lists it holds by then queued.
TEST_F(WatcherTest, AFolderThatGoesAwayIsWatchedAgainWhenItIsMadeAgain) {
#ifdef _WIN32
    GTEST_SKIP() << "Wine keeps a removed folder that is being watched as pending deletion and tells nothing";
#endif
    for (const bool remove : {true, false}) {
        SCOPED_TRACE(remove ? "removed" : "moved away");
        fs::create_directories(Folder());
        Watcher watcher;
        StartWatching(watcher);
        Write(Folder() / "Route.txt");
        ASSERT_TRUE(WaitUntil([&] { return watcher.RouteQueue()->Count() == 1; }));
        Take(watcher);
        if (remove) {
            fs::remove_all(Folder());
        } else {
            fs::rename(Folder(), m_dir / "moved");
        }
        ASSERT_TRUE(WaitUntil([&] { return watcher.State() == TFileChangeThread::FolderState::Missing; }));
        EXPECT_FALSE(watcher.Watching());
        fs::create_directories(Folder());
        Write(Folder() / "Route.txt");
        ASSERT_TRUE(WaitUntil([&] { return watcher.Watching(); }, milliseconds(5000)));
        ASSERT_TRUE(WaitUntil([&] { return watcher.RouteQueue()->Count() == 1; }));
        Write(Folder() / "later.txt");
        ASSERT_TRUE(WaitUntil([&] { return watcher.RouteQueue()->Count() == 2; }));
        EXPECT_EQ(Queued(watcher), (Lines{PathOf("Route.txt"), PathOf("later.txt")}));
        watcher.Terminate();
        watcher.CloseDirHandle();
        ASSERT_TRUE(WaitUntil([&] { return watcher.Finished(); }));
        EXPECT_EQ(watcher.RouteQueue(), nullptr);
        fs::remove_all(Folder());
        fs::remove_all(m_dir / "moved");
    }
}

TEST_F(WatcherTest, AFailedReadIsRetriedAfterAPause) {
    Watcher watcher;
    watcher.failReads = true;
    StartWatching(watcher);
    ASSERT_TRUE(WaitUntil([&] { return watcher.reads >= 1; }));
    EXPECT_FALSE(WaitUntil([&] { return watcher.reads > 2; }, milliseconds(300)))
        << "retried without a pause";
    // Once reads work again, changes are queued, and none that happened meanwhile is lost.
    Write(Folder() / "during.txt");
    watcher.failReads = false;
    ASSERT_TRUE(WaitUntil([&] { return watcher.RouteQueue()->Count() == 1; }));
    EXPECT_EQ(Queued(watcher), Lines{PathOf("during.txt")});
    // Stopping while the reads fail completes.
    watcher.failReads = true;
    Write(Folder() / "wake.txt");
    const int reads = watcher.reads;
    ASSERT_TRUE(WaitUntil([&] { return watcher.reads > reads; }));
    watcher.Terminate();
    ASSERT_TRUE(WaitUntil([&] { return watcher.Finished(); }));
    EXPECT_EQ(watcher.RouteQueue(), nullptr);
}

TEST_F(WatcherTest, ABurstOfRouteListsIsQueuedEachOnce) {
    constexpr int FileCount = 1000;
    Watcher watcher;
    StartWatching(watcher);
    std::set<std::string> expected;
    for (int i = 0; i < FileCount; ++i) {
        const std::string name = "route" + std::to_string(i) + ".txt";
        Write(Folder() / name);
        expected.insert(PathOf(name));
    }
    ASSERT_TRUE(WaitUntil([&] { return watcher.RouteQueue()->Count() >= FileCount; }));
    Settle(watcher);
    Lines queued = Queued(watcher);
    ASSERT_EQ(queued.back(), PathOf("zz-marker.txt"));
    queued.pop_back();
    EXPECT_EQ(queued.size(), static_cast<std::size_t>(FileCount));
    EXPECT_EQ(std::set<std::string>(queued.begin(), queued.end()), expected);
}

// More route lists than the system's change queue holds, written while the watcher is held back: the overflow
// is answered by queueing every route list in the folder, each once.
TEST_F(WatcherTest, AfterLostChangesEveryRouteListIsQueued) {
#ifdef _WIN32
    // Windows keeps the changes between two reads in a buffer of the first read's size (64 KiB here): two
    // thousand new files overflow it. Wine may keep them all instead; either way each route list is queued
    // exactly once.
    const int files = 2000;
    Watcher watcher;
    watcher.holdBack = true;
    StartWatching(watcher);
    ASSERT_TRUE(WaitUntil([&] { return watcher.reads > 0; }));
    std::set<std::string> expected;
    for (int i = 0; i < files; ++i) {
        const std::string name = "route list " + std::to_string(i) + (i % 2 == 0 ? ".txt" : ".TXT");
        Write(Folder() / name, "x");
        expected.insert(PathOf(name));
    }
    watcher.release.Set();
    Settle(watcher);
    EXPECT_LE(watcher.overflows, 1);
    Lines queued = Queued(watcher);
    ASSERT_EQ(queued.back(), PathOf("zz-marker.txt"));
    queued.pop_back();
    EXPECT_EQ(queued.size(), static_cast<std::size_t>(files));
    EXPECT_EQ(std::set<std::string>(queued.begin(), queued.end()), expected);
#else
    int maxQueued = 16384;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> maxQueued;
    if (maxQueued > 100000) {
        GTEST_SKIP() << "the change queue holds " << maxQueued << " changes; too many files to overflow it";
    }
    const int files = std::max(20000, maxQueued + 1000);
    Watcher watcher;
    watcher.holdBack = true;
    StartWatching(watcher);
    ASSERT_TRUE(WaitUntil([&] { return watcher.reads > 0; }));
    Write(Folder() / "notes.doc");
    std::set<std::string> expected;
    for (int i = 0; i < files; ++i) {
        std::string name = "r";
        name += std::to_string(i);
        name += i % 2 == 0 ? ".txt" : ".TXT";
        Write(Folder() / name, "x");
        expected.insert(PathOf(name));
    }
    watcher.release.Set();
    // The next read begins after the overflow has been answered.
    ASSERT_TRUE(WaitUntil([&] { return watcher.overflows > 0 && watcher.reads > watcher.readsAtOverflow; },
                          milliseconds(120000)));
    Settle(watcher);
    EXPECT_EQ(watcher.overflows, 1);
    Lines queued = Queued(watcher);
    ASSERT_EQ(queued.back(), PathOf("zz-marker.txt"));
    queued.pop_back();
    EXPECT_EQ(queued.size(), static_cast<std::size_t>(files));
    EXPECT_EQ(std::set<std::string>(queued.begin(), queued.end()), expected);
#endif
}

} // namespace
} // namespace kalmo
