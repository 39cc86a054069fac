#pragma once

#include "delivery/DeviceLink.h"

#include <memory>
#include <vector>

namespace kalmo {

// Which device is served: the first of the list that is there with a route folder. One device at a time.
class DeviceChoice {
public:
    using Links = std::vector<std::unique_ptr<DeviceLink>>;

    explicit DeviceChoice(Links links) : m_links(std::move(links)) {}

    // One reading for a tick. Without a device it is the first device's own reading, so that the window shows
    // "not connected" and the handheld's folder as it always has.
    DeviceReading Read() const;
    // Every device is asked for its list afresh: the list box was emptied while no device was there.
    void AskForFiles();

    const Links& All() const { return m_links; }

private:
    Links m_links;
};

} // namespace kalmo
