// One Kalmo per settings file, in one process: a later start brings the window to the front while it is open,
// and never once it has closed.

#include "window/qt/SingleInstance.h"

#include "tests/support/TempFolder.h"

#include <QCoreApplication>
#include <QThread>
#include <future>
#include <gtest/gtest.h>

namespace kalmo::test {
namespace {

using Start = SingleInstance::Start;

// A later start's claim on its own thread, while this thread serves the first Kalmo's requests.
Start ClaimServed(const std::string& settingsFile) {
    auto claim = std::async(std::launch::async, [&] { return SingleInstance(settingsFile).Claim(); });
    while (claim.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
        QCoreApplication::processEvents();
    }
    return claim.get();
}

// A request that came while the first Kalmo did not serve (busy, or stopped) and is served only after its
// window has closed must not bring the window back: shown again, it kept the program from ending. The start's
// later tries, after the close, get no answer either.
TEST(SingleInstanceTest, AWindowThatHasClosedIsBroughtBackForNoStart) {
    const TempFolder folder("kalmo-instance-");
    const std::string settingsFile = (folder.Path() / "Kalmo.ini").string();
    SingleInstance first(settingsFile);
    ASSERT_EQ(first.Claim(), Start::First);
    int requests = 0;
    QObject::connect(&first, &SingleInstance::ActivationRequested, [&] { ++requests; });

    EXPECT_EQ(ClaimServed(settingsFile), Start::Activated);
    EXPECT_EQ(requests, 1);

    // The later start asks while this thread does not serve; the window closes before the request is read.
    auto late = std::async(std::launch::async, [&] { return SingleInstance(settingsFile).Claim(); });
    QThread::msleep(300);
    first.StopAnswering();
    while (late.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(late.get(), Start::NoAnswer);
    EXPECT_EQ(requests, 1);
}

} // namespace
} // namespace kalmo::test
