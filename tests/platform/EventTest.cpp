#include "platform/Event.h"

#include <gtest/gtest.h>
#include <thread>
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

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

// Another event as the handle waited for: a handle on Windows, a descriptor elsewhere.
TEST(EventTest, WaitForAnotherEvent) {
    Event signal;
    Event stop;
    EXPECT_EQ(WaitForSignal(signal.Handle(), stop, milliseconds(1)), WaitResult::TimedOut);
    signal.Set();
    EXPECT_EQ(WaitForSignal(signal.Handle(), stop, milliseconds(-1)), WaitResult::Signalled);
    EXPECT_EQ(WaitForSignal(signal.Handle(), stop, milliseconds(0)), WaitResult::Signalled);
    stop.Set();
    EXPECT_EQ(WaitForSignal(signal.Handle(), stop, milliseconds(-1)), WaitResult::Stopped) << "the stop wins";
    EXPECT_TRUE(signal.IsSet()) << "waits do not consume the event";
}

TEST(EventTest, StopEndsAWaitWithoutLimitFromAnotherThread) {
    Event signal;
    Event stop;
    std::thread stopper([&stop] { stop.Set(); });
    EXPECT_EQ(WaitForSignal(signal.Handle(), stop, milliseconds(-1)), WaitResult::Stopped);
    stopper.join();
}

// The longest time there is waits for the signal; a deadline that overflowed would end the wait at once.
TEST(EventTest, TheLongestTimeWaitsForTheSignal) {
    Event signal;
    Event stop;
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(milliseconds(50)); // most likely while the wait is under way
        stop.Set();
    });
    EXPECT_EQ(WaitForSignal(signal.Handle(), stop, milliseconds::max()), WaitResult::Stopped);
    stopper.join();
    std::thread setter([&signal] {
        std::this_thread::sleep_for(milliseconds(50));
        signal.Set();
    });
    EXPECT_TRUE(signal.Wait(milliseconds::max()));
    setter.join();
}

#ifdef _WIN32
// A thread with a message queue (a window's) handles its messages while it waits, and waits on for the time
// that is left.
TEST(EventTest, MessagesAreDispatchedDuringAWait) {
    MSG message;
    ::PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE); // gives this thread its queue
    Event signal;
    Event stop;
    ASSERT_TRUE(::PostThreadMessageA(::GetCurrentThreadId(), WM_USER, 0, 0));
    EXPECT_EQ(WaitForSignal(signal.Handle(), stop, milliseconds(50)), WaitResult::TimedOut)
        << "a message is no signal";
    EXPECT_FALSE(::PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) << "the message was handled";

    const DWORD waiter = ::GetCurrentThreadId();
    std::thread poster([&] {
        for (int i = 0; i < 10; ++i) {
            ::PostThreadMessageA(waiter, WM_USER, 0, 0);
        }
        signal.Set();
    });
    EXPECT_EQ(WaitForSignal(signal.Handle(), stop, milliseconds(-1)), WaitResult::Signalled);
    poster.join();
}

#else
// A descriptor counts as signalled while it is readable.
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

TEST(EventTest, StopEndsAWaitOnADescriptorFromAnotherThread) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    Event stop;
    std::thread stopper([&stop] { stop.Set(); });
    EXPECT_EQ(WaitForSignal(pipeFds[0], stop, milliseconds(-1)), WaitResult::Stopped);
    stopper.join();
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

#endif

} // namespace
} // namespace kalmo
