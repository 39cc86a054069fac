#pragma once

#include "device/RApi.h"
#include "intake/UThreadStringList.h"
#include "platform/WorkerThread.h"

#include <atomic>
#include <string>

namespace kalmo {

// Asks pass after pass whether a handheld with an itinerary folder ("\SD CARD\ITN", else "\CF CARD\ITN") is
// attached, and publishes the answer and the folder's file names for the window.
class TPDAConnectThread : public WorkerThread {
public:
    TPDAConnectThread();
    ~TPDAConnectThread() override;

    bool Connected() const;
    // "\SD CARD\ITN", "\CF CARD\ITN" or empty; always a whole value.
    std::string DevicePath() const;
    // Names found in the device folder, in the order first seen.
    TThreadStringList& DeviceFiles();
    // Set when a name is added; the window clears it after rebuilding its list, and sets it to ask for a rebuild.
    std::atomic<bool> DeviceFilesChanged{false};

    // Merges the names of a find-data array into DeviceFiles.
    void UpdateDeviceFiles(const CE_FIND_DATA* findData, DWORD count);

protected:
    void Execute() override;
};

} // namespace kalmo
