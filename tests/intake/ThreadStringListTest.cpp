/*
 * Tests the thread-safe string list that serves as the route queue. They cover look-ups that
 * ignore letter case, including non-ASCII letters in the narrow encoding, and index errors that
 * leave the list unchanged and unlocked. They check that the holding thread may lock again and
 * that destruction waits for a held lock. A random run checks that IndexOf agrees with a plain
 * scan, and two-thread runs follow how the watcher and the window share the queue.
 */
#include "intake/UThreadStringList.h"
#include "platform/TextCompare.h"
#include "tests/support/NarrowText.h"
#include "tests/support/TestWait.h"

#include <fstream>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <random>
#include <thread>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace kalmo {
namespace {

using test::WaitUntil;
using Lines = std::vector<std::string>;

// True when another thread can take the list's lock now (and gives it back).
bool LockIsFree(TThreadStringList& list) {
    // The lock is tried from another thread: the calling thread may already hold it, and a hold it
    // has taken itself does not block it. The wait gives up after 20 seconds, and then the lock
    // counts as not free.
    auto taken = std::async(std::launch::async, [&list] {
        list.LockList();
        list.UnlockList();
    });
    return taken.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
}

TEST(ThreadStringListTest, AddIndexOfAndCount) {
    // Both names are the same text in the narrow encoding apart from letter case, so the look-up
    // of lower below tests case folding beyond ASCII.
    const std::string upper = test::Narrow("\xc3\x84rger.txt").value(); // Ärger.txt
    const std::string lower = test::Narrow("\xc3\xa4rger.TXT").value();
    TThreadStringList list;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.IndexOf(""), -1);
    EXPECT_EQ(list.IndexOf("Route.txt"), -1);

    EXPECT_EQ(list.Add("Route.txt"), 0);
    EXPECT_EQ(list.Add(upper), 1);
    EXPECT_EQ(list.Add("ROUTE.TXT"), 2) << "Add never looks for an equal line";
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.IndexOf("ROUTE.TXT"), 0) << "the first equal line";
    EXPECT_EQ(list.IndexOf("route.txt"), 0);
    EXPECT_EQ(list.IndexOf(lower), 1);
    EXPECT_EQ(list.IndexOf("Route"), -1);
    EXPECT_EQ(list.IndexOf(""), -1);
    EXPECT_EQ(list.Get(2), "ROUTE.TXT") << "lines keep their letters";
    EXPECT_EQ(list.Lines(), (Lines{"Route.txt", upper, "ROUTE.TXT"}));

    list.Delete(0);
    // Deleting index 0 moves "ROUTE.TXT" from 2 to 1, and it is now the first line equal to
    // "route.txt" with case ignored.
    EXPECT_EQ(list.IndexOf("route.txt"), 1) << "the later lines moved up";
    // An empty line can be added and then found, although the look-up of "" on lines without one
    // gave -1.
    EXPECT_EQ(list.Add(""), 2);
    EXPECT_EQ(list.IndexOf(""), 2);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.IndexOf("route.txt"), -1);
    EXPECT_EQ(list.Add("x"), 0);
}

struct IndexErrorCase {
    int lines;
    bool del; // Delete, else Get
    int index;
};

void PrintTo(const IndexErrorCase& c, std::ostream* os) {
    *os << (c.del ? "Delete(" : "Get(") << c.index << ") on " << c.lines << " lines";
}

class IndexErrorTest : public testing::TestWithParam<IndexErrorCase> {};

TEST_P(IndexErrorTest, FailsWithTheIndexAndLeavesTheListUnchangedAndUnlocked) {
    const IndexErrorCase& c = GetParam();
    TThreadStringList list;
    for (int i = 0; i < c.lines; ++i) {
        list.Add("line" + std::to_string(i));
    }
    // A snapshot taken before the failing call, so the test can show that nothing was added,
    // removed or reordered.
    const Lines before = list.Lines();
    try {
        if (c.del) {
            list.Delete(c.index);
        } else {
            list.Get(c.index);
        }
        FAIL() << "no error";
    } catch (const EStringListError& error) {
        EXPECT_STREQ(error.what(),
                     ("Listenindex überschreitet das Maximum (" + std::to_string(c.index) + ")").c_str());
    }
    EXPECT_EQ(list.Lines(), before);
    // A failed Get or Delete must give back its hold, or every later caller on another thread
    // would block.
    EXPECT_TRUE(LockIsFree(list));
}

// The cases cover an index below 0, one past the end, any index on an empty list, and the largest
// int.
INSTANTIATE_TEST_SUITE_P(Table, IndexErrorTest,
                         testing::Values(IndexErrorCase{3, true, -1}, IndexErrorCase{3, true, 3},
                                         IndexErrorCase{0, false, 0}, IndexErrorCase{3, false, -1},
                                         IndexErrorCase{3, false, 3}, IndexErrorCase{0, true, 0},
                                         IndexErrorCase{3, true, 2147483647}));

TEST(ThreadStringListTest, TheHoldingThreadMayCallAgain) {
    TThreadStringList list;
    // The caller holds the lock and gets the inner list. The wrapped calls below take the same
    // lock again on this thread and must not deadlock, even when one of them throws. A single
    // UnlockList then leaves the lock free.
    TStringList& inner = list.LockList();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Add("a"), 0);
    EXPECT_EQ(inner.Count(), 1);
    EXPECT_THROW(list.Get(5), EStringListError);
    list.UnlockList();
    EXPECT_TRUE(LockIsFree(list)) << "every hold was given back";
}

#ifndef _WIN32
// The state field of /proc/self/task/<tid>/stat: 'S' while the thread sleeps, here on the lock.
char ThreadState(pid_t tid) {
    // The thread name in parentheses may itself hold ')' or blanks, so the state is read two
    // characters after the last ')'. It gives '?' when the file is unreadable or too short.
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}
#endif

TEST(ThreadStringListTest, DestructionWaitsForAnAddInProgress) {
    // The list is made on the heap so that the other thread can delete it while this thread holds
    // its lock.
    auto* list = new TThreadStringList;
    std::atomic<bool> destroying{false};
    std::atomic<bool> destroyed{false};
#ifndef _WIN32
    std::atomic<pid_t> destroyerTid{0};
#endif

    // This thread is inside an Add (holding the lock) when the other thread begins to destroy the list.
    TStringList& inner = list->LockList();
    std::thread destroyer([&] {
#ifndef _WIN32
        destroyerTid = ::gettid();
#endif
        destroying = true;
        delete list;
        destroyed = true;
    });
#ifndef _WIN32
    // 'S' shows that the destroyer has reached the destructor and sleeps, which here means it
    // waits for the lock.
    ASSERT_TRUE(WaitUntil([&] { return destroyerTid != 0 && ThreadState(destroyerTid) == 'S'; }));
#else
    // No thread state to look at: the destroyer has begun and, a while later, has not finished.
    ASSERT_TRUE(WaitUntil([&] { return destroying.load(); }));
    EXPECT_FALSE(WaitUntil([&] { return destroyed.load(); }, std::chrono::milliseconds(100)));
#endif
    EXPECT_FALSE(destroyed);
    // While the destructor waits, the inner list is still whole and takes a line.
    EXPECT_EQ(inner.Add("in progress"), 0);
    EXPECT_EQ(list->Count(), 1);
    // Giving back the lock lets the destructor go on, and the join then sees it finished.
    list->UnlockList();
    destroyer.join();
    EXPECT_TRUE(destroyed);
}

// The look-up table must give the answer of a plain scan, whatever mix of operations came before.
TEST(ThreadStringListTest, IndexOfAgreesWithALinearScan) {
    const std::vector<std::string> words = {
        "a", "A",    "b",     "Route.txt", "ROUTE.TXT", "route.txt", "\xc3\x84", "\xc3\xa4",
        "",  "\xff", "a\xff", "A\xff",     "\xcf\x82",  "\xce\xa3",  "ab",       "AB"};
    // The fixed seed repeats the same operations in every run, so a failing round can be replayed.
    std::mt19937 random(20240917);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TThreadStringList list;
        Lines model;
        for (int step = 0; step < 60; ++step) {
            const auto pick = [&](std::size_t n) {
                return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
            };
            const std::string& word = words[pick(words.size())];
            // Of ten picks, four add, two delete, one clears only one time in four, and the other
            // three look up. For example, pick 6 with pick(4) of 2 changes nothing.
            switch (pick(10)) {
            case 0:
            case 1:
            case 2:
            case 3:
                ASSERT_EQ(list.Add(word), static_cast<int>(model.size()));
                model.push_back(word);
                break;
            case 4:
            case 5:
                if (!model.empty()) {
                    const std::size_t at = pick(model.size());
                    list.Delete(static_cast<int>(at));
                    model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
                }
                break;
            case 6:
                if (pick(4) == 0) {
                    list.Clear();
                    model.clear();
                }
                break;
            default: {
                // The model's answer is the first line equal to the word under SameText, or -1.
                int expected = -1;
                for (std::size_t i = 0; i < model.size(); ++i) {
                    if (SameText(model[i], word)) {
                        expected = static_cast<int>(i);
                        break;
                    }
                }
                ASSERT_EQ(list.IndexOf(word), expected) << testing::PrintToString(word);
            }
            }
            ASSERT_EQ(list.Count(), static_cast<int>(model.size()));
        }
        ASSERT_EQ(list.Lines(), model);
    }
}

// Two threads that queue the same paths (the watcher, and the window putting a path back), one of them in
// capitals: each path is there once, whoever came first.
TEST(ThreadStringListTest, AddIfAbsentAddsEachTextOnceFromAnyThread) {
    constexpr int PathCount = 2000;
    TThreadStringList list;
    // "/R/5.TXT" and "/r/5.txt" are equal with case ignored. AddIfAbsent must look and add under
    // one hold, or both threads could add the same path.
    const auto add = [&list](bool capitals) {
        for (int i = 0; i < PathCount; ++i) {
            list.AddIfAbsent((capitals ? "/R/" : "/r/") + std::to_string(i) + (capitals ? ".TXT" : ".txt"));
        }
    };
    std::thread other(add, true);
    add(false);
    other.join();
    EXPECT_EQ(list.Count(), PathCount);
    // "/R/7.txt" matches a line already queued in one of the two letter cases, so nothing is
    // added.
    EXPECT_FALSE(list.AddIfAbsent("/R/7.txt"));
    EXPECT_TRUE(list.AddIfAbsent("/r/neu.txt"));
}

// The queue's pattern across threads: one thread adds each path once (IndexOf, then Add), another takes the
// oldest (Count, Get, Delete). Every path arrives exactly once.
TEST(ThreadStringListTest, ProducerAndConsumerOnTwoThreads) {
    constexpr int PathCount = 2000;
    TThreadStringList list;
    // IndexOf and Add are separate calls, which is enough here because this thread is the only one
    // that adds.
    std::thread producer([&list] {
        for (int i = 0; i < PathCount; ++i) {
            const std::string path = "/r/" + std::to_string(i) + ".txt";
            if (list.IndexOf(path) == -1) {
                list.Add(path);
            }
        }
    });
    std::vector<std::string> taken;
    // The consumer drains the list inside the polled predicate, taking the oldest path each time,
    // until all 2000 have come.
    ASSERT_TRUE(WaitUntil([&] {
        while (list.Count() > 0) {
            taken.push_back(list.Get(0));
            list.Delete(0);
        }
        return taken.size() >= PathCount;
    }));
    producer.join();
    ASSERT_EQ(taken.size(), static_cast<std::size_t>(PathCount));
    for (int i = 0; i < PathCount; ++i) {
        // Paths come out in the order the producer added them.
        ASSERT_EQ(taken[static_cast<std::size_t>(i)], "/r/" + std::to_string(i) + ".txt");
    }
}

} // namespace
} // namespace kalmo
