/*
 * Tests the worker thread base class through a subclass that counts how often its body runs and
 * how many passes it makes, sleeping an hour per pass so that only a stop request can end a pass.
 * Each test starts the worker, waits with WaitUntil for Finished or a pass, joins with WaitFor,
 * then checks the counters and the kept exception.
 */
#include "platform/WorkerThread.h"

#include "tests/support/TestWait.h"

#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>

namespace kalmo {
namespace {

using std::chrono::milliseconds;
using test::WaitUntil;

// Runs passes until stopped, each pass a long sleep that a stop must cut short; or throws at once.
class SleepyWorker : public WorkerThread {
public:
    explicit SleepyWorker(bool fail = false) : m_fail(fail) {}
    // Terminate comes before WaitFor so that a worker still in its hour-long sleep ends and the
    // join returns.
    ~SleepyWorker() override {
        Terminate();
        WaitFor();
    }

    // Atomic because the worker thread writes these while the test thread reads them.
    std::atomic<int> bodies{0};
    std::atomic<int> passes{0};

protected:
    void Execute() override {
        ++bodies;
        if (m_fail) {
            throw std::runtime_error("broken");
        }
        while (!Terminated()) {
            ++passes;
            // An hour per pass means passes ending at 1 proves the stop cut the sleep short.
            SleepUnlessTerminated(std::chrono::hours(1));
        }
    }

private:
    bool m_fail;
};

TEST(WorkerThreadTest, TerminateBeforeStartMeansTheBodyNeverRuns) {
    SleepyWorker worker;
    worker.Terminate();
    worker.Start();
    ASSERT_TRUE(WaitUntil([&] { return worker.Finished(); }));
    worker.WaitFor();
    EXPECT_EQ(worker.bodies, 0);
}

TEST(WorkerThreadTest, CreatedNotRunningAndStartedOnce) {
    SleepyWorker worker;
    worker.WaitFor(); // never started: returns at once
    EXPECT_FALSE(worker.Finished());
    EXPECT_EQ(worker.bodies, 0);
    worker.Start();
    // The second Start starts no second body: bodies stays at 1.
    worker.Start();
    ASSERT_TRUE(WaitUntil([&] { return worker.passes > 0; }));
    EXPECT_FALSE(worker.Finished());
    // The long sleep is cut short by the stop request.
    worker.Terminate();
    ASSERT_TRUE(WaitUntil([&] { return worker.Finished(); }));
    worker.WaitFor();
    worker.WaitFor();
    EXPECT_EQ(worker.bodies, 1);
    EXPECT_EQ(worker.passes, 1);
    EXPECT_EQ(worker.FatalException(), nullptr);
}

TEST(WorkerThreadTest, AnEscapingErrorEndsTheThreadAndIsKept) {
    SleepyWorker worker(true);
    worker.Start();
    ASSERT_TRUE(WaitUntil([&] { return worker.Finished(); }));
    worker.WaitFor();
    ASSERT_NE(worker.FatalException(), nullptr);
    EXPECT_THROW(std::rethrow_exception(worker.FatalException()), std::runtime_error);
}

TEST(WorkerThreadTest, TerminateFromAnotherThreadWhileTheOwnerWaits) {
    SleepyWorker worker;
    worker.Start();
    ASSERT_TRUE(WaitUntil([&] { return worker.passes > 0; }));
    // The stop comes from another thread while this one is blocked in WaitFor, which returns only
    // once the sleeping body sees it.
    std::thread stopper([&worker] { worker.Terminate(); });
    worker.WaitFor();
    stopper.join();
    EXPECT_TRUE(worker.Finished());
}

} // namespace
} // namespace kalmo
