#pragma once

#include "delivery/HandheldLink.h"
#include "delivery/RouteDelivery.h"
#include "device/TPDAConnectThread.h"
#include "intake/TFileChangeThread.h"
#include "tests/support/DeliveryAccess.h"
#include "tests/support/FileContent.h"
#include "tests/support/RouteQueue.h"
#include "tests/support/RouteText.h"
#include "tests/support/Standin.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestWait.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kalmo::test {

using Events = std::vector<DeliveryEvent>;
using Texts = std::vector<std::string>;

// The delivery with its real workers: a route folder of its own and the stand-in handheld's storage in a
// folder of its own (attached while that folder exists, its itinerary folder "SD CARD/ITN" below it). Nothing
// ticks on its own: a test decides when a tick runs, and every tick's events are kept.
class DeliveryTest : public testing::Test {
protected:
    DeliveryTest();
    ~DeliveryTest() override;

    // Starts the delivery on the route folder and waits until the watcher watches it.
    void Start(const RouteLimits& limits = {});
    DeliveryTick RunTick();

    TPDAConnectThread& Monitor() { return DeviceOf<HandheldLink>(m_delivery).Monitor(); }
    TFileChangeThread& Watcher() { return m_delivery.Watcher(); }
    const std::filesystem::path& RouteFolder() const { return m_routes.Path(); }
    std::filesystem::path DeviceFolder() const { return m_handheld.Path() / "SD CARD" / "ITN"; }
    void DetachHandheld() { std::filesystem::remove_all(m_handheld.Path()); }

    // Puts a route file into the route folder in one step and waits until the watcher has queued it.
    void QueueRoute(const std::string& name, const std::string& content);
    int QueuedCount();
    bool WaitForConnection();

    // The messages for the error window of the events so far, and the kinds and targets of the rest.
    Texts Messages() const;
    Texts Shown() const;

    TempFolder m_routes{"kalmo-routes-"};
    TempFolder m_handheld{"kalmo-handheld-"};
    Standin m_standin;
    RouteDelivery m_delivery;
    Events m_events;
};

} // namespace kalmo::test
