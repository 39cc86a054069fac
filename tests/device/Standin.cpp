/*
 * Drives the test build of RAPI.DLL: the Standin constructor loads it and looks up its control
 * entry points, and its methods forward to those pointers to set faults, delay and root or to read
 * counts and the trace. DeviceFolder makes a fresh temporary folder per instance, keeps the
 * handheld's files under its PocketPC subfolder, and deletes it on destruction.
 */
#include "tests/device/Standin.h"

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace kalmo::test {
namespace {

// Throws instead of returning null, so a Standin is never built with a missing entry point; the
// message names it and the loader's error.
template <typename Function> Function* Require(const DynamicLibrary& library, const char* name) {
    auto* function = library.GetFunction<Function>(name);
    if (function == nullptr) {
        throw std::runtime_error(std::string("RAPI.DLL has no ") + name + ": " + library.Error());
    }
    return function;
}

} // namespace

Standin::Standin()
    : m_library("RAPI.DLL"),
      m_setDeviceRoot(Require<RapiStandinSetDeviceRootFn>(m_library, "RapiStandinSetDeviceRoot")),
      m_setConnectDelay(Require<RapiStandinSetConnectDelayFn>(m_library, "RapiStandinSetConnectDelay")),
      m_setFaults(Require<RapiStandinSetFaultsFn>(m_library, "RapiStandinSetFaults")),
      m_resetRecord(Require<RapiStandinResetRecordFn>(m_library, "RapiStandinResetRecord")),
      m_callCount(Require<RapiStandinCallCountFn>(m_library, "RapiStandinCallCount")),
      m_trace(Require<RapiStandinTraceFn>(m_library, "RapiStandinTrace")),
      m_openFiles(Require<RapiStandinOpenFilesFn>(m_library, "RapiStandinOpenFiles")),
      m_openBuffers(Require<RapiStandinOpenBuffersFn>(m_library, "RapiStandinOpenBuffers")),
      m_connectionOpen(Require<RapiStandinConnectionOpenFn>(m_library, "RapiStandinConnectionOpen")) {}

void Standin::SetDeviceRoot(const std::filesystem::path& root) {
    m_setDeviceRoot(root.c_str());
}

void Standin::SetConnectDelay(int milliseconds) {
    m_setConnectDelay(milliseconds);
}

bool Standin::SetFaults(const char* faults) {
    return m_setFaults(faults) != 0;
}

void Standin::ResetRecord() {
    m_resetRecord();
}

unsigned Standin::Calls(const char* entryPoint) {
    return m_callCount(entryPoint);
}

std::string Standin::Trace() {
    // Asks for the length with a null, zero-sized buffer first, then fills one a byte larger for
    // the terminator: a 14-character trace gets 15 bytes.
    std::vector<char> buffer(m_trace(nullptr, 0) + 1);
    m_trace(buffer.data(), buffer.size());
    return buffer.data();
}

int Standin::OpenFiles() {
    return m_openFiles();
}

int Standin::OpenBuffers() {
    return m_openBuffers();
}

bool Standin::ConnectionOpen() {
    return m_connectionOpen() != 0;
}

DeviceFolder::DeviceFolder() {
    static std::atomic<int> counter{0};
    // Process id and counter keep folders apart across processes and across instances in one
    // process: kalmo-device-4711-0, then kalmo-device-4711-1.
    m_base = std::filesystem::temp_directory_path() /
             ("kalmo-device-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    m_root = m_base / "PocketPC";
    // Clears any leftover from an earlier process with the same id, so each instance starts empty.
    std::filesystem::remove_all(m_base);
    std::filesystem::create_directories(m_root);
}

DeviceFolder::~DeviceFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_base, ignored);
}

void DeviceFolder::MakeFolder(const std::string& relative) const {
    std::filesystem::create_directories(m_root / relative);
}

void DeviceFolder::WriteFile(const std::string& relative, const std::string& bytes) const {
    std::ofstream(m_root / relative, std::ios::binary) << bytes;
}

std::string DeviceFolder::ReadFile(const std::string& relative) const {
    std::ifstream in(m_root / relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool DeviceFolder::Exists(const std::string& relative) const {
    std::error_code ignored;
    // symlink_status follows no link, so a dangling link still counts as existing; an error reads
    // as absent.
    return std::filesystem::exists(std::filesystem::symlink_status(m_root / relative, ignored));
}

} // namespace kalmo::test
