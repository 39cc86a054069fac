#pragma once

#include <cstddef>

// The stand-in library's control entry points, for tests that run in the same process as the program's code.
// They are looked up by name in the loaded library, like the remote API itself. A value set here wins over
// the environment variable of the same purpose; null (or a negative delay) goes back to the variable.
extern "C" {
using RapiStandinSetDeviceRootFn = void(const char* path);
using RapiStandinSetConnectDelayFn = void(int milliseconds);
// 0 when the text is not a valid fault list (then no fault is injected).
using RapiStandinSetFaultsFn = int(const char* faults);
// Sets every call count to 0 and empties the trace.
using RapiStandinResetRecordFn = void();
using RapiStandinCallCountFn = unsigned(const char* entryPoint);
// Copies the trace (one line per call: the entry point and its path, if any) into buffer, cut to size - 1
// bytes and closed by a zero; returns the trace's whole length.
using RapiStandinTraceFn = std::size_t(char* buffer, std::size_t size);
using RapiStandinOpenFilesFn = int();
using RapiStandinOpenBuffersFn = int();
// 1 while a connection request has not been ended by CeRapiUninit.
using RapiStandinConnectionOpenFn = int();
}
