#pragma once

#include "delivery/RouteDelivery.h"

#include <stdexcept>

namespace kalmo::test {

// The delivery's device link of a kind (HandheldLink, DriveLink), for a test that waits for what its worker
// finds.
template <typename Link> Link& DeviceOf(RouteDelivery& delivery) {
    for (const auto& device : delivery.Devices()) {
        if (auto* link = dynamic_cast<Link*>(device.get())) {
            return *link;
        }
    }
    throw std::logic_error("the delivery serves no device of this kind");
}

} // namespace kalmo::test
