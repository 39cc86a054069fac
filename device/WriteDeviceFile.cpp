/*
 * Writes, deletes and vets files on the handheld through the remote API wrappers. WriteThrough
 * turns the name into a device path, creates the file afresh, hands the handle to a writer that
 * returns whether every write went through, closes it, and deletes the file when a write failed or
 * threw. WriteDeviceFile and WriteDeviceText differ only in how they cut the text into writes.
 */
#include "device/WriteDeviceFile.h"

#include "device/RApi.h"
#include "platform/WideText.h"

#include <algorithm>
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

// One write; a line the library's byte count cannot express is a failed write, never a shortened one.
bool WriteLine(HANDLE handle, std::string_view line) {
    if (line.size() > std::numeric_limits<DWORD>::max()) {
        return false;
    }
    DWORD written = 0;
    return CeWriteFile(handle, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) != 0;
}

// Creates the file and lets writeLines fill it through the handle.
template <typename WriteLines>
DeviceWriteResult WriteThrough(const std::string& fileName, WriteLines&& writeLines) {
    DevicePathBuffer path;
    if (!ToDevicePath(fileName, path)) {
        return DeviceWriteResult::PathRefused;
    }
    bool written = false;
    bool created = false;
    try {
        DeviceFileHandle file(
            CeCreateFile(path.data(), GENERIC_WRITE, ShareReadWrite, nullptr, CREATE_ALWAYS, 0, 0));
        if (file.Get() == INVALID_HANDLE_VALUE) {
            return DeviceWriteResult::NotCreated;
        }
        created = true;
        written = writeLines(file.Get());
        file.Close();
    } catch (...) {
        // A throw from the writer counts as a failed write; one from the create itself leaves
        // created false and ends as NotCreated.
        written = false;
    }
    if (!created) {
        return DeviceWriteResult::NotCreated;
    }
    // The navigator would read a cut itinerary as a shorter route: better no file than part of one.
    if (!written) {
        CeDeleteFile(path.data());
        return DeviceWriteResult::NotWritten;
    }
    return DeviceWriteResult::Written;
}

} // namespace

// Every outcome but Written, a refused path included, becomes false; the first line that fails
// stops the rest.
bool WriteDeviceFile(const std::string& fileName, const std::vector<std::string>& lines) {
    return WriteThrough(fileName, [&lines](HANDLE handle) {
               for (const std::string& line : lines) {
                   if (!WriteLine(handle, line)) {
                       return false;
                   }
               }
               return true;
           }) == DeviceWriteResult::Written;
}

DeviceWriteResult WriteDeviceText(const std::string& fileName, const std::vector<std::string>& pieces) {
    return WriteThrough(fileName, [&pieces](HANDLE handle) {
        for (std::string_view text : pieces) {
            while (!text.empty()) {
                // Each write runs to and including the next line feed, or to the piece's end: for
                // "ab\ncd", find gives 2, so end is 3 and "ab\n" goes first; then find gives npos,
                // min takes 1, end is 2 and "cd" goes alone. A line split across two pieces is
                // thus two writes.
                const std::size_t end = std::min(text.find('\n'), text.size() - 1) + 1;
                if (!WriteLine(handle, text.substr(0, end))) {
                    return false;
                }
                text.remove_prefix(end);
            }
        }
        return true;
    });
}

bool DeviceAcceptsFile(const std::string& folder, const std::string& name) {
    if (name.empty()) {
        return false;
    }
    // The cast keeps bytes from 128 up, such as UTF-8, from reading as negative and being refused
    // as control characters.
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 32 ||
            std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) {
            return false;
        }
    }
    // The joined path is converted only to learn whether it fits; the buffer is thrown away.
    DevicePathBuffer buffer;
    return ToDevicePath(folder + "\\" + name, buffer);
}

bool DeleteDeviceFile(const std::string& fileName) {
    DevicePathBuffer buffer;
    // A refused path and a deletion the handheld reports failed both give false.
    return ToDevicePath(fileName, buffer) && CeDeleteFile(buffer.data()) != 0;
}

} // namespace kalmo
