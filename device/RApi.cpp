#include "device/RApi.h"

#include "platform/DynamicLibrary.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <string_view>

namespace kalmo {
namespace {

// Every name the binding looks up, in this order, once per process. Only eight are ever called; the others
// are held so that the set of bound entry points stays the one the program has always had.
// clang-format off
constexpr std::array<const char*, 63> BoundNames = {
    "CeRapiInit",          "CeRapiInitEx",          "CeRapiUninit",          "CeFindAllFiles",
    "RapiFreeBuffer",      "CeCreateDatabase",      "CeDeleteDatabase",      "CeDeleteRecord",
    "CeFindFirstDatabase", "CeFindNextDatabase",    "CeOidGetInfo",          "CeOpenDatabase",
    "CeReadRecordProps",   "CeSeekDatabase",        "CeSetDatabaseInfo",     "CeWriteRecordProps",
    "CeFindFirstFile",     "CeFindNextFile",        "CeFindClose",           "CeGetFileAttributes",
    "CeSetFileAttributes", "CeCreateFile",          "CeReadFile",            "CeWriteFile",
    "CeCloseHandle",       "CeFindAllDatabases",    "CeGetLastError",        "GetRapiError",
    "CeSetFilePointer",    "CeSetEndOfFile",        "CeCreateDirectory",     "CeRemoveDirectory",
    "CeCreateProcess",     "CeMoveFile",            "CeCopyFile",            "CeDeleteFile",
    "CeGetFileSize",       "CeRegOpenKeyEx",        "CeRegEnumKeyEx",        "CeRegCreateKeyEx",
    "CeRegCloseKey",       "CeRegDeleteKey",        "CeRegEnumValue",        "CeRegDeleteValue",
    "CeRegQueryInfoKey",   "CeRegQueryValueEx",     "CeRegSetValueEx",       "CeGetStoreInformation",
    "CeGetSystemMetrics",  "CeGetDesktopDeviceCaps", "CeGetSystemInfo",      "CeSHCreateShortcut",
    "CeSHGetShortcutTarget", "CeCheckPassword",     "CeGetFileTime",         "CeSetFileTime",
    "CeGetVersionEx",      "CeGetWindow",           "CeGetWindowLong",       "CeGetWindowText",
    "CeGetClassName",      "CeGlobalMemoryStatus",  "CeGetSystemPowerStatusEx"};
// clang-format on

// Slot numbers (0-based positions in BoundNames) of the entry points that have wrappers.
enum Slot : std::size_t {
    SlotCeRapiInitEx = 1,
    SlotCeRapiUninit = 2,
    SlotCeFindAllFiles = 3,
    SlotRapiFreeBuffer = 4,
    SlotCeCreateFile = 21,
    SlotCeWriteFile = 23,
    SlotCeCloseHandle = 24,
    SlotCeDeleteFile = 35,
};
static_assert(std::string_view(BoundNames[SlotCeRapiInitEx]) == "CeRapiInitEx");
static_assert(std::string_view(BoundNames[SlotCeRapiUninit]) == "CeRapiUninit");
static_assert(std::string_view(BoundNames[SlotCeFindAllFiles]) == "CeFindAllFiles");
static_assert(std::string_view(BoundNames[SlotRapiFreeBuffer]) == "RapiFreeBuffer");
static_assert(std::string_view(BoundNames[SlotCeCreateFile]) == "CeCreateFile");
static_assert(std::string_view(BoundNames[SlotCeWriteFile]) == "CeWriteFile");
static_assert(std::string_view(BoundNames[SlotCeCloseHandle]) == "CeCloseHandle");
static_assert(std::string_view(BoundNames[SlotCeDeleteFile]) == "CeDeleteFile");

// The library's own signatures.
using CeRapiInitExFn = HRESULT RAPI_CALL(RAPIINIT*);
using CeRapiUninitFn = HRESULT RAPI_CALL();
using CeFindAllFilesFn = BOOL RAPI_CALL(const WCHAR*, DWORD, DWORD*, CE_FIND_DATA**);
using RapiFreeBufferFn = HRESULT RAPI_CALL(void*);
using CeCreateFileFn = HANDLE RAPI_CALL(const WCHAR*, DWORD, DWORD, void*, DWORD, DWORD, HANDLE);
using CeWriteFileFn = BOOL RAPI_CALL(HANDLE, const void*, DWORD, DWORD*, void*);
using CeCloseHandleFn = BOOL RAPI_CALL(HANDLE);
using CeDeleteFileFn = BOOL RAPI_CALL(const WCHAR*);

// The slots are written once, before RapiLibrary is published with release order; every reader first sees
// RapiLibrary set with acquire order, so no caller reads a slot that is still being filled.
std::array<void*, BoundNames.size()> EntryPoints{};
std::atomic<DynamicLibrary*> RapiLibrary{nullptr};
std::mutex LoadMutex;
std::atomic<bool> Only32Bit{false};

template <typename Function> Function* EntryPoint(Slot slot) {
    if (!LoadRapi()) {
        return nullptr;
    }
    return reinterpret_cast<Function*>(EntryPoints[slot]);
}

} // namespace

bool LoadRapi() {
    if (RapiLibrary.load(std::memory_order_acquire) != nullptr) {
        return true;
    }
    // A second thread that arrives while the first is loading waits here, then finds the library published.
    const std::lock_guard lock(LoadMutex);
    if (RapiLibrary.load(std::memory_order_relaxed) != nullptr) {
        return true;
    }
    auto* library = new DynamicLibrary("RAPI.DLL");
    if (!library->IsOpen()) {
        // Nothing recorded but why: the next call tries again.
        Only32Bit.store(library->Only32BitFound());
        delete library;
        return false;
    }
    Only32Bit.store(false);
    for (std::size_t i = 0; i < BoundNames.size(); ++i) {
        EntryPoints[i] = library->SymbolAddress(BoundNames[i]);
    }
    // Never unloaded: the library stays for the life of the process.
    RapiLibrary.store(library, std::memory_order_release);
    return true;
}

bool RapiOnly32Bit() {
    return Only32Bit.load();
}

HRESULT CeRapiInitEx(RAPIINIT* init) {
    auto* function = EntryPoint<CeRapiInitExFn>(SlotCeRapiInitEx);
    return function != nullptr ? function(init) : 0xFFFF;
}

HRESULT CeRapiUninit() {
    auto* function = EntryPoint<CeRapiUninitFn>(SlotCeRapiUninit);
    return function != nullptr ? function() : 0xFFFF;
}

BOOL CeFindAllFiles(const WCHAR* path, DWORD flags, DWORD* foundCount, CE_FIND_DATA** findDataArray) {
    auto* function = EntryPoint<CeFindAllFilesFn>(SlotCeFindAllFiles);
    return function != nullptr ? function(path, flags, foundCount, findDataArray) : 0;
}

void RapiFreeBuffer(void* buffer) {
    if (auto* function = EntryPoint<RapiFreeBufferFn>(SlotRapiFreeBuffer)) {
        function(buffer);
    }
}

HANDLE CeCreateFile(const WCHAR* fileName, DWORD desiredAccess, DWORD shareMode, void* securityAttributes,
                    DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile) {
    auto* function = EntryPoint<CeCreateFileFn>(SlotCeCreateFile);
    return function != nullptr ? function(fileName, desiredAccess, shareMode, securityAttributes,
                                          creationDisposition, flagsAndAttributes, templateFile)
                               : INVALID_HANDLE_VALUE;
}

BOOL CeWriteFile(HANDLE file, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten, void* overlapped) {
    auto* function = EntryPoint<CeWriteFileFn>(SlotCeWriteFile);
    return function != nullptr ? function(file, buffer, bytesToWrite, bytesWritten, overlapped) : 0;
}

BOOL CeCloseHandle(HANDLE object) {
    auto* function = EntryPoint<CeCloseHandleFn>(SlotCeCloseHandle);
    return function != nullptr ? function(object) : 0;
}

BOOL CeDeleteFile(const WCHAR* fileName) {
    auto* function = EntryPoint<CeDeleteFileFn>(SlotCeDeleteFile);
    return function != nullptr ? function(fileName) : 0;
}

} // namespace kalmo
