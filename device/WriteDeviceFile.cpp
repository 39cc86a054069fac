#include "device/WriteDeviceFile.h"

#include "device/RApi.h"
#include "platform/WideText.h"

#include <limits>
#include <string_view>

namespace kalmo {
namespace {

constexpr DWORD ShareReadWrite = 3;

// Closes the handheld's file on every way out of the write.
class DeviceFileHandle {
public:
    explicit DeviceFileHandle(HANDLE handle) : m_handle(handle) {}
    ~DeviceFileHandle() { Close(); }
    DeviceFileHandle(const DeviceFileHandle&) = delete;
    DeviceFileHandle& operator=(const DeviceFileHandle&) = delete;

    HANDLE Get() const { return m_handle; }
    void Close() {
        if (m_handle != INVALID_HANDLE_VALUE) {
            CeCloseHandle(m_handle);
            m_handle = INVALID_HANDLE_VALUE;
        }
    }

private:
    HANDLE m_handle;
};

bool WriteLines(HANDLE handle, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        // A line the library's byte count cannot express is a failed write, never a shortened one.
        if (line.size() > std::numeric_limits<DWORD>::max()) {
            return false;
        }
        DWORD written = 0;
        if (CeWriteFile(handle, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) == 0) {
            return false;
        }
    }
    return true;
}

} // namespace

bool WriteDeviceFile(const std::string& fileName, const std::vector<std::string>& lines) {
    DevicePathBuffer path;
    if (!ToDevicePath(fileName, path)) {
        return false;
    }
    bool written = false;
    bool created = false;
    try {
        DeviceFileHandle file(
            CeCreateFile(path.data(), GENERIC_WRITE, ShareReadWrite, nullptr, CREATE_ALWAYS, 0, 0));
        if (file.Get() == INVALID_HANDLE_VALUE) {
            return false;
        }
        created = true;
        written = WriteLines(file.Get(), lines);
        file.Close();
    } catch (...) {
        written = false;
    }
    // The navigator would read a cut itinerary as a shorter route: better no file than part of one.
    if (created && !written) {
        CeDeleteFile(path.data());
    }
    return written;
}

bool DeviceAcceptsFile(const std::string& folder, const std::string& name) {
    if (name.empty()) {
        return false;
    }
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 32 || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) {
            return false;
        }
    }
    DevicePathBuffer buffer;
    return ToDevicePath(folder + "\\" + name, buffer);
}

} // namespace kalmo
