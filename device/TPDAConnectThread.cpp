#include "device/TPDAConnectThread.h"

#include "platform/Event.h"
#include "platform/WideText.h"

#include <algorithm>
#include <chrono>
#include <iterator>

namespace kalmo {
namespace {

using namespace std::chrono_literals;

constexpr const char* NoFolder = "";
constexpr const char* SdCardFolder = "\\SD CARD\\ITN";
constexpr const char* CfCardFolder = "\\CF CARD\\ITN";

// How long a connection may take to be made.
constexpr auto ConnectTimeout = 1000ms;
// The rest between two passes that reached the handheld.
constexpr auto PassPause = 500ms;
// The rest after a pass that could not even ask (no library, request refused) or failed on an error: without
// it the loop would ask again at once, over and over, and keep a processor busy.
constexpr auto RetryPause = 1000ms;

struct FolderSearch {
    const char16_t* pattern;
    const char* folder;
};

// The SD card comes first; each card is searched with and without a wildcard.
constexpr FolderSearch FolderSearches[] = {
    {u"\\SD CARD\\ITN\\*.*", SdCardFolder},
    {u"\\SD CARD\\ITN\\", SdCardFolder},
    {u"\\CF CARD\\ITN\\*.*", CfCardFolder},
    {u"\\CF CARD\\ITN\\", CfCardFolder},
};

} // namespace

TPDAConnectThread::TPDAConnectThread() : m_devicePath(NoFolder) {}

TPDAConnectThread::~TPDAConnectThread() {
    // The body uses the members below; it must be over before they go, even if the owner forgot to wait.
    Terminate();
    WaitFor();
}

void TPDAConnectThread::Execute() {
    SetNotConnected();
    while (!Terminated()) {
        RunPass();
    }
}

void TPDAConnectThread::RunPass() {
    m_rapiInit = RAPIINIT{sizeof(RAPIINIT), 0, 0};
    bool requested = false;
    try {
        if (CeRapiInitEx(&m_rapiInit) != 0) {
            SetNotConnected();
            SleepUnlessTerminated(RetryPause);
            return;
        }
        requested = true;

        const auto requestTime = std::chrono::steady_clock::now();
        const WaitResult wait = WaitForSignal(RapiInitEvent(m_rapiInit), StopEvent(), ConnectTimeout);
        if (wait != WaitResult::Signalled || m_rapiInit.hrRapiInit != 0) {
            SetNotConnected();
            CeRapiUninit();
            // A library that reports the failure at once would otherwise be asked again at once: such a pass
            // takes as long as one that waited in vain.
            const auto waited = std::chrono::steady_clock::now() - requestTime;
            if (waited < ConnectTimeout) {
                SleepUnlessTerminated(
                    std::chrono::duration_cast<std::chrono::milliseconds>(ConnectTimeout - waited));
            }
            return;
        }

        bool found = false;
        DWORD count = 0;
        for (const FolderSearch& search : FolderSearches) {
            // The attributes too, so that a folder named like an itinerary is told from one.
            const BOOL result =
                CeFindAllFiles(search.pattern, FAF_ATTRIBUTES | FAF_NAME, &count, &m_findBuffer);
            if (result != 0 && m_findBuffer != nullptr) {
                found = true;
                m_devicePath = search.folder;
                break;
            }
            // A failed search has nothing to hand back; should a library hand back an array anyway, it is
            // released here rather than lost under the next search's.
            ReleaseFindBuffer();
        }
        if (found) {
            m_connected = true;
            UpdateDeviceFiles(m_findBuffer, count);
            ReleaseFindBuffer();
            ++m_attachedPasses;
        } else {
            SetNotConnected();
        }
        // A stop cuts the pause short; the connection is ended all the same.
        SleepUnlessTerminated(PassPause);
        CeRapiUninit();
    } catch (...) {
        SetNotConnected();
        ReleaseFindBuffer();
        if (requested) {
            CeRapiUninit();
        }
        SleepUnlessTerminated(RetryPause);
    }
}

void TPDAConnectThread::SetNotConnected() {
    m_connected = false;
    m_devicePath = NoFolder;
}

void TPDAConnectThread::ReleaseFindBuffer() {
    if (m_findBuffer != nullptr) {
        RapiFreeBuffer(m_findBuffer);
        m_findBuffer = nullptr;
    }
}

void TPDAConnectThread::UpdateDeviceFiles(const CE_FIND_DATA* findData, DWORD count) {
    // Only files are listed: a folder named like an itinerary is none.
    const auto isFile = [](const CE_FIND_DATA& record) {
        return (record.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    };
    const auto files = static_cast<DWORD>(std::count_if(findData, findData + count, isFile));
    // More names listed than found: some went from the handheld, so the list is built again from the array.
    // The window is told even when nothing comes back: a folder that was emptied on the handheld must not go
    // on showing its old names.
    if (static_cast<DWORD>(m_deviceFiles.Count()) > files) {
        m_deviceFiles.Clear();
        DeviceFilesChanged = true;
    }
    for (DWORD i = 0; i < count; ++i) {
        const CE_FIND_DATA& record = findData[i];
        if (!isFile(record)) {
            continue;
        }
        std::string name = FromUtf16(record.cFileName, std::size(record.cFileName));
        if (m_deviceFiles.IndexOf(name) == -1) {
            DeviceFilesChanged = true;
            m_deviceFiles.Add(name);
        }
    }
}

} // namespace kalmo
