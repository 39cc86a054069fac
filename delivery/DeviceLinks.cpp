#include "delivery/DeviceLinks.h"

#include "delivery/DriveLink.h"
#include "delivery/HandheldLink.h"

namespace kalmo {

std::vector<std::unique_ptr<DeviceLink>> MakeDeviceLinks() {
    std::vector<std::unique_ptr<DeviceLink>> links;
    // The handheld reached through the remote API comes first, as it always has; then navigators mounted as a
    // drive.
    links.push_back(std::make_unique<HandheldLink>());
    links.push_back(std::make_unique<DriveLink>());
    return links;
}

} // namespace kalmo
