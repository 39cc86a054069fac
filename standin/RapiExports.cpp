// The library's exported entry points: the remote API as the program calls it, and the stand-in's own control
// calls for tests. No error may cross into the caller as an exception: each failure is the entry point's
// failure result.
#include "standin/Handheld.h"
#include "standin/StandinControl.h"

#include <algorithm>
#include <cstring>

#ifdef _WIN32
// What the DLL exports is chosen by its module-definition file (RAPI.def).
#define RAPI_EXPORT extern "C"
#else
// Default visibility keeps these functions reachable by name lookup in the loaded library, even in
// a build that hides symbols by default.
#define RAPI_EXPORT extern "C" __attribute__((visibility("default")))
#endif

using kalmo::BOOL;
using kalmo::CE_FIND_DATA;
using kalmo::DWORD;
using kalmo::HANDLE;
using kalmo::HRESULT;
using kalmo::RAPIINIT;
using kalmo::WCHAR;
using kalmo::standin::Handheld;

namespace {

// Returned by every HRESULT entry point when any exception escapes, including a failure to
// construct the handheld.
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);

// Instance() is called inside the try, so even the first construction of the handheld cannot throw
// into the caller; every exception becomes the entry point's own failure value.
template <typename Result, typename Call> Result Guarded(Result failure, Call call) noexcept {
    try {
        return call(Handheld::Instance());
    } catch (...) {
        return failure;
    }
}

} // namespace

RAPI_EXPORT HRESULT RAPI_CALL CeRapiInitEx(RAPIINIT* init) {
    return Guarded(E_OUTOFMEMORY, [&](Handheld& handheld) { return handheld.RapiInitEx(init); });
}

RAPI_EXPORT HRESULT RAPI_CALL CeRapiUninit() {
    return Guarded(E_OUTOFMEMORY, [&](Handheld& handheld) { return handheld.RapiUninit(); });
}

RAPI_EXPORT BOOL RAPI_CALL CeFindAllFiles(const WCHAR* pattern, DWORD flags, DWORD* foundCount,
                                          CE_FIND_DATA** findDataArray) {
    return Guarded(BOOL{0}, [&](Handheld& handheld) {
        return handheld.FindAllFiles(pattern, flags, foundCount, findDataArray);
    });
}

RAPI_EXPORT HRESULT RAPI_CALL RapiFreeBuffer(void* buffer) {
    return Guarded(E_OUTOFMEMORY, [&](Handheld& handheld) { return handheld.FreeBuffer(buffer); });
}

// The share mode, security attributes, flags and template are accepted but ignored; only the
// access and disposition reach the storage.
RAPI_EXPORT HANDLE RAPI_CALL CeCreateFile(const WCHAR* fileName, DWORD desiredAccess, DWORD /*shareMode*/,
                                          void* /*securityAttributes*/, DWORD creationDisposition,
                                          DWORD /*flagsAndAttributes*/, HANDLE /*templateFile*/) {
    // The failure value is the same INVALID_HANDLE_VALUE that CreateFile returns for its own
    // failures, so the caller cannot tell an exception from a refusal.
    return Guarded(kalmo::INVALID_HANDLE_VALUE, [&](Handheld& handheld) {
        return handheld.CreateFile(fileName, desiredAccess, creationDisposition);
    });
}

RAPI_EXPORT BOOL RAPI_CALL CeWriteFile(HANDLE file, const void* buffer, DWORD bytesToWrite,
                                       DWORD* bytesWritten, void* /*overlapped*/) {
    return Guarded(BOOL{0}, [&](Handheld& handheld) {
        return handheld.WriteFile(file, buffer, bytesToWrite, bytesWritten);
    });
}

RAPI_EXPORT BOOL RAPI_CALL CeCloseHandle(HANDLE object) {
    return Guarded(BOOL{0}, [&](Handheld& handheld) { return handheld.CloseHandle(object); });
}

RAPI_EXPORT BOOL RAPI_CALL CeDeleteFile(const WCHAR* fileName) {
    return Guarded(BOOL{0}, [&](Handheld& handheld) { return handheld.DeleteFile(fileName); });
}

RAPI_EXPORT void RapiStandinSetDeviceRoot(const char* path) {
    // Guarded needs a result type, so the void control calls return a dummy 0 that is discarded.
    Guarded(0, [&](Handheld& handheld) {
        handheld.SetDeviceRoot(path);
        return 0;
    });
}

RAPI_EXPORT void RapiStandinSetConnectDelay(int milliseconds) {
    Guarded(0, [&](Handheld& handheld) {
        handheld.SetConnectDelay(milliseconds);
        return 0;
    });
}

RAPI_EXPORT int RapiStandinSetFaults(const char* faults) {
    // Both an invalid list and an exception give 0.
    return Guarded(0, [&](Handheld& handheld) { return handheld.SetFaults(faults) ? 1 : 0; });
}

RAPI_EXPORT void RapiStandinResetRecord() {
    Guarded(0, [&](Handheld& handheld) {
        handheld.ResetRecord();
        return 0;
    });
}

RAPI_EXPORT unsigned RapiStandinCallCount(const char* entryPoint) {
    // A null name gives 0 directly, because a string_view cannot be built from a null pointer.
    return Guarded(
        0u, [&](Handheld& handheld) { return entryPoint != nullptr ? handheld.CallCount(entryPoint) : 0u; });
}

RAPI_EXPORT std::size_t RapiStandinTrace(char* buffer, std::size_t size) {
    return Guarded(std::size_t{0}, [&](Handheld& handheld) {
        const std::string trace = handheld.Trace();
        if (buffer != nullptr && size > 0) {
            // One byte is kept for the terminating zero: a 10-byte trace with size 4 copies 3
            // bytes plus a zero and returns 10.
            const std::size_t copied = std::min(trace.size(), size - 1);
            std::memcpy(buffer, trace.data(), copied);
            buffer[copied] = '\0';
        }
        // The whole length is returned whatever was copied, so a caller can first call with
        // (nullptr, 0), then retry with a buffer of length + 1 bytes.
        return trace.size();
    });
}

RAPI_EXPORT int RapiStandinOpenFiles() {
    return Guarded(0, [&](Handheld& handheld) { return handheld.OpenFiles(); });
}

RAPI_EXPORT int RapiStandinOpenBuffers() {
    return Guarded(0, [&](Handheld& handheld) { return handheld.OpenBuffers(); });
}

RAPI_EXPORT int RapiStandinConnectionOpen() {
    return Guarded(0, [&](Handheld& handheld) { return handheld.ConnectionOpen() ? 1 : 0; });
}
