#include "tests/delivery/DeliveryFixture.h"

namespace kalmo::test {

DeliveryTest::DeliveryTest() {
    std::filesystem::create_directories(DeviceFolder());
    m_standin.SetDeviceRoot(m_handheld.Path());
    m_standin.SetConnectDelay(1);
    m_standin.SetFaults("");
}

DeliveryTest::~DeliveryTest() {
    m_delivery.Stop();
    m_standin.SetFaults("");
}

void DeliveryTest::Start(const RouteLimits& limits) {
    m_delivery.Start(RouteFolder().string(), limits);
    // Returning before the watcher watches would let a route file written next go unseen.
    ASSERT_TRUE(WaitUntil([this] { return Watcher().Watching(); }));
}

DeliveryTick DeliveryTest::RunTick() {
    DeliveryTick tick = m_delivery.Tick();
    m_events.insert(m_events.end(), tick.events.begin(), tick.events.end());
    return tick;
}

void DeliveryTest::QueueRoute(const std::string& name, const std::string& content) {
    QueueRouteFile(Watcher(), RouteFolder(), name, content);
}

int DeliveryTest::QueuedCount() {
    const auto queue = Watcher().RouteQueue();
    // When the watcher has no queue yet, this counts as zero queued.
    return queue ? queue->Count() : 0;
}

bool DeliveryTest::WaitForConnection() {
    // Connected alone is not enough: the monitor must also report the itinerary folder's device
    // path.
    return WaitUntil([this] { return Monitor().Connected() && Monitor().DevicePath() == "\\SD CARD\\ITN"; });
}

Texts DeliveryTest::Messages() const {
    Texts messages;
    for (const DeliveryEvent& event : m_events) {
        if (!event.message.empty()) {
            messages.push_back(event.message);
        }
    }
    return messages;
}

Texts DeliveryTest::Shown() const {
    static constexpr const char* Kinds[] = {"delivered", "failed", "waiting", "refused", "message"};
    Texts shown;
    for (const DeliveryEvent& event : m_events) {
        if (event.kind != DeliveryEvent::Kind::Message) {
            // Kinds is indexed by the enum's integer value, so its order must follow
            // DeliveryEvent::Kind; message events are left out here.
            shown.push_back(std::string(Kinds[static_cast<int>(event.kind)]) + " " + event.target);
        }
    }
    return shown;
}

} // namespace kalmo::test
