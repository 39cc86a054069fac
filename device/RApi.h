#pragma once

#include "platform/Event.h"

#include <cstddef>
#include <cstdint>

// The remote API library "RAPI.DLL", loaded at run time. Each wrapper calls the library's entry point of its
// name when the library and that entry point are there, and returns a fixed fallback otherwise.
namespace kalmo {

using HRESULT = std::int32_t;
using BOOL = std::int32_t;
using DWORD = std::uint32_t;
using HANDLE = std::intptr_t;
using WCHAR = char16_t;
inline constexpr HANDLE INVALID_HANDLE_VALUE = -1;
static_assert(sizeof(HANDLE) == sizeof(void*));

// The library's entry points use the system's calling convention: __stdcall on 32-bit Windows, the only one
// there is elsewhere.
#if defined(_WIN32) && defined(__i386__)
#define RAPI_CALL __stdcall
#else
#define RAPI_CALL
#endif

// The connection request. The library puts an event into it and, once that is signalled, the outcome
// (0 = connected).
#ifdef _WIN32
// An event handle, as the library's own header lays it out: 24 bytes in a 64-bit program, 12 in a 32-bit one.
struct RAPIINIT {
    DWORD cbSize;
    WaitHandle heRapiInit;
    HRESULT hrRapiInit;
};
static_assert(sizeof(RAPIINIT) == (sizeof(void*) == 8 ? 24 : 12));
static_assert(offsetof(RAPIINIT, heRapiInit) == sizeof(void*) &&
              offsetof(RAPIINIT, hrRapiInit) == 2 * sizeof(void*));
inline WaitHandle RapiInitEvent(const RAPIINIT& init) {
    return init.heRapiInit;
}
#else
// An eventfd: 12 bytes.
struct RAPIINIT {
    DWORD cbSize;
    DWORD heRapiInit;
    HRESULT hrRapiInit;
};
static_assert(sizeof(RAPIINIT) == 12);
inline WaitHandle RapiInitEvent(const RAPIINIT& init) {
    return static_cast<WaitHandle>(init.heRapiInit);
}
#endif

// One found file: 560 bytes, the UTF-16 name at byte 40.
struct CE_FIND_DATA {
    DWORD dwFileAttributes;
    DWORD ftCreationTime[2];
    DWORD ftLastAccessTime[2];
    DWORD ftLastWriteTime[2];
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwOID;
    WCHAR cFileName[260];
};
static_assert(sizeof(CE_FIND_DATA) == 560 && offsetof(CE_FIND_DATA, cFileName) == 40);

inline constexpr DWORD FAF_ATTRIBUTES = 0x01;
inline constexpr DWORD FAF_NAME = 0x80;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD GENERIC_WRITE = 0x40000000;
inline constexpr DWORD CREATE_ALWAYS = 2;

bool LoadRapi();
// Whether the last failed load met RAPI.DLL only as a 32-bit library, which this 64-bit program cannot load
// (DynamicLibrary::Only32BitFound): the handheld's sync software is a 32-bit one, and the 32-bit edition of
// the program would reach it. False once the library is loaded. Any thread may ask.
bool RapiOnly32Bit();

HRESULT CeRapiInitEx(RAPIINIT* init); // fallback 0xFFFF
HRESULT CeRapiUninit();               // fallback 0xFFFF
BOOL CeFindAllFiles(const WCHAR* path, DWORD flags, DWORD* foundCount,
                    CE_FIND_DATA** findDataArray); // fallback 0
void RapiFreeBuffer(void* buffer);                 // fallback: nothing
HANDLE CeCreateFile(const WCHAR* fileName, DWORD desiredAccess, DWORD shareMode, void* securityAttributes,
                    DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile); // fallback -1
BOOL CeWriteFile(HANDLE file, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten,
                 void* overlapped);       // fallback 0
BOOL CeCloseHandle(HANDLE object);        // fallback 0
BOOL CeDeleteFile(const WCHAR* fileName); // fallback 0

} // namespace kalmo
