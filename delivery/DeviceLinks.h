#pragma once

#include "delivery/DeviceLink.h"

#include <memory>
#include <vector>

namespace kalmo {

// Every kind of device Kalmo serves, each a link over its own worker, none running yet, in the order they are
// served: the first one that is there with a route folder gets the routes.
std::vector<std::unique_ptr<DeviceLink>> MakeDeviceLinks();

} // namespace kalmo
