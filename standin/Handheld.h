#pragma once

#include "device/RApi.h"
#include "standin/ConnectionEvent.h"
#include "standin/DeviceStorage.h"
#include "standin/FaultPlan.h"

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace kalmo::standin {

// The emulated handheld behind the library's entry points: its storage folder, the connection, the open files
// and the find arrays handed out, and the faults asked for. Every entry point takes one lock, so the
// monitor's thread and the window's thread may call at once.
class Handheld {
public:
    static Handheld& Instance();

    HRESULT RapiInitEx(RAPIINIT* init);
    HRESULT RapiUninit();
    BOOL FindAllFiles(const WCHAR* pattern, DWORD flags, DWORD* foundCount, CE_FIND_DATA** findDataArray);
    HRESULT FreeBuffer(void* buffer);
    HANDLE CreateFile(const WCHAR* fileName, DWORD desiredAccess, DWORD creationDisposition);
    BOOL WriteFile(HANDLE file, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten);
    BOOL CloseHandle(HANDLE object);
    BOOL DeleteFile(const WCHAR* fileName);

    // Control for tests in the same process: a value set here wins over the environment; reset to null (or a
    // negative delay) to read the environment again.
    void SetDeviceRoot(const char* path);
    void SetConnectDelay(int milliseconds);
    bool SetFaults(const char* faults);
    void ResetRecord();
    unsigned CallCount(std::string_view entryPoint);
    std::string Trace();
    int OpenFiles();
    int OpenBuffers();
    bool ConnectionOpen();

private:
    Handheld();

    struct OpenFile {
        HostFile file;
        unsigned writes;
    };

    // Read from the environment (or the values set by the control calls) on every call.
    std::string DeviceRoot() const;
    std::chrono::milliseconds ConnectDelay() const;
    // Takes up a changed fault text, with fresh counts; restart takes up the same text afresh.
    void RefreshFaults(bool restart = false);
    void Record(std::string_view entryPoint, const WCHAR* path = nullptr);
    void Report(std::string_view entryPoint, long long result) const;
    void ReportHresult(std::string_view entryPoint, HRESULT result) const;

    std::mutex m_mutex;
    std::optional<std::string> m_rootSet;
    std::optional<int> m_delaySet;
    std::optional<std::string> m_faultsSet;
    std::string m_faultText;
    FaultPlan m_faults;
    bool m_debug;

    bool m_requested = false; // a request not yet ended by CeRapiUninit
    bool m_detached = false;  // this connection lost the handheld right after it was made
    ConnectionEvent m_event;
    std::map<HANDLE, OpenFile> m_files;
    HANDLE m_nextHandle = 0x100;
    std::set<void*> m_buffers;

    std::map<std::string, unsigned, std::less<>> m_counts;
    std::string m_trace;
};

} // namespace kalmo::standin
