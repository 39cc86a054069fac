#pragma once

#include "delivery/DeviceLink.h"

#include <string>
#include <vector>

namespace kalmo {

// Something that happened while routes were carried, for the window to show.
struct DeliveryEvent {
    enum class Kind {
        Delivered, // target is on the device
        Failed,    // writing target failed: it is tried again at the next tick
        Waiting,   // writing target failed time and again: it waits for its next try, told in message
        Refused,   // the device takes no file of that name: it is not tried again, told in message
        Message,   // for the error window alone
    };
    Kind kind = Kind::Message;
    std::string target;  // the file on the device as the user reads it; empty for a message
    std::string reason;  // why writing failed (Failed, Waiting)
    std::string message; // for the error window; empty when there is nothing to tell
};

// A message for the error window alone.
inline DeliveryEvent Message(std::string message) {
    return {DeliveryEvent::Kind::Message, {}, {}, std::move(message)};
}

// What one tick of the delivery found and did.
struct DeliveryTick {
    DeviceReading device;
    std::vector<DeliveryEvent> events; // in the order they happened
};

} // namespace kalmo
