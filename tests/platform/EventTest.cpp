#include "platform/Event.h"

#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace kalmo {
namespace {

using std::chrono::milliseconds;

TEST(EventTest, StaysSetUntilReset) {
    Event event;
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.Wait(milliseconds(0)));
    event.Set();
    event.Set();
    EXPECT_TRUE(event.IsSet());
    EXPECT_TRUE(event.Wait(milliseconds(0)));
    EXPECT_TRUE(event.IsSet()) << "a wait must not consume the event";
    event.Reset();
    EXPECT_FALSE(event.IsSet());
    event.Reset(); // resetting a reset event does nothing
    EXPECT_FALSE(event.IsSet());
}

TEST(EventTest, WaitReturnsWhenAnotherThreadSets) {
    Event event;
    std::thread setter([&event] { event.Set(); });
    EXPECT_TRUE(event.Wait(milliseconds(-1)));
    setter.join();
}

TEST(EventTest, WaitForReadable) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    Event stop;
    EXPECT_EQ(WaitForSignal(pipeFds[0], stop, milliseconds(1)), WaitResult::TimedOut);
    ASSERT_EQ(::write(pipeFds[1], "x", 1), 1);
    EXPECT_EQ(WaitForSignal(pipeFds[0], stop, milliseconds(-1)), WaitResult::Signalled);
    stop.Set();
    EXPECT_EQ(WaitForSignal(pipeFds[0], stop, milliseconds(-1)), WaitResult::Stopped) << "the stop wins";
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

TEST(EventTest, StopEndsAWaitWithoutLimitFromAnotherThread) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    Event stop;
    std::thread stopper([&stop] { stop.Set(); });
    EXPECT_EQ(WaitForSignal(pipeFds[0], stop, milliseconds(-1)), WaitResult::Stopped);
    stopper.join();
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

} // namespace
} // namespace kalmo
