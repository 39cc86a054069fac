#pragma once

#include "window/DeviceLink.h"
#include "window/DriveLink.h"
#include "window/HandheldLink.h"

namespace kalmo {

class TDriveMonitor;
class TPDAConnectThread;

// Which device the window serves: the handheld reached through the remote API whenever one with an
// itinerary folder is attached, otherwise the navigator mounted as a drive that its monitor found. One device
// at a time.
class DeviceChoice {
public:
    DeviceChoice(TPDAConnectThread& handheld, TDriveMonitor& drives)
        : m_handheld(handheld), m_drives(drives) {}

    // One reading of both workers for a tick. Without a device it is the handheld's own reading, so that the
    // window shows "not connected" and the handheld's folder as it always has.
    DeviceReading Read();
    // Both workers are asked for their lists afresh: the list box was emptied while no device was there.
    void AskForLists();

private:
    HandheldLink m_handheld;
    DriveLink m_drives;
};

} // namespace kalmo
