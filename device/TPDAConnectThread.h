#pragma once

#include "device/RApi.h"
#include "intake/UThreadStringList.h"
#include "platform/WorkerThread.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace kalmo {

// Asks pass after pass whether a handheld with an itinerary folder ("\SD CARD\ITN", else "\CF CARD\ITN") is
// attached, and publishes the answer and the folder's file names for the window.
class TPDAConnectThread : public WorkerThread {
public:
    TPDAConnectThread();
    ~TPDAConnectThread() override;

    bool Connected() const { return m_connected.load(); }
    // "\SD CARD\ITN", "\CF CARD\ITN" or empty; always a whole value.
    std::string DevicePath() const { return m_devicePath.load(); }
    // Names found in the device folder, in the order first seen.
    TThreadStringList& DeviceFiles() { return m_deviceFiles; }
    // Set when a name is added; the window clears it after rebuilding its list, and sets it to ask for a
    // rebuild.
    std::atomic<bool> DeviceFilesChanged{false};
    // How many passes have found the handheld attached with its itinerary folder. A pass that ends after a
    // failed upload has looked at the handheld since: had it gone, Connected would say so.
    std::uint64_t AttachedPasses() const { return m_attachedPasses.load(); }

    // Merges the names of a find-data array into DeviceFiles. Virtual so that a derived monitor (a test's)
    // can see or fail the merge.
    virtual void UpdateDeviceFiles(const CE_FIND_DATA* findData, DWORD count);

protected:
    void Execute() override;

private:
    void RunPass();
    void SetNotConnected();
    void ReleaseFindBuffer();

    std::atomic<bool> m_connected{false};
    std::atomic<std::uint64_t> m_attachedPasses{0};
    // One of three fixed texts, so that the window's thread always reads a whole one.
    std::atomic<const char*> m_devicePath;
    CE_FIND_DATA* m_findBuffer = nullptr;
    // The library fills it in after the request returns: it must stay in place until the wait has ended.
    RAPIINIT m_rapiInit{};
    TThreadStringList m_deviceFiles;
};

} // namespace kalmo
