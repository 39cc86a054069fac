#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kalmo::standin {

struct FoundEntry {
    std::u16string name;
    bool folder = false;
};

// A plain file on the PC opened for the handheld; closed when the object goes.
class HostFile {
public:
    HostFile() = default;
    ~HostFile() { Close(); }
    HostFile(HostFile&& other) noexcept : m_file(other.m_file) { other.m_file = Invalid; }
    HostFile& operator=(HostFile&& other) noexcept;
    HostFile(const HostFile&) = delete;
    HostFile& operator=(const HostFile&) = delete;

    bool IsOpen() const { return m_file != Invalid; }
    // Writes every byte; false when the system refuses any of them.
    bool Write(const char* bytes, std::size_t size);
    void Close();

#ifdef _WIN32
    using Native = void*; // a file handle
    static constexpr Native Invalid = nullptr;
#else
    using Native = int; // a descriptor
    static constexpr Native Invalid = -1;
#endif
    explicit HostFile(Native file) : m_file(file) {}

private:
    Native m_file = Invalid;
};

// The handheld's storage: a folder on the PC. A device path ("\SD CARD\ITN\a.itn") names the file below that
// folder ("SD CARD/ITN/a.itn"; on Windows "SD CARD\ITN\a.itn"). Every path is confined to the folder: what
// ParseDevicePath refuses refuses the whole call, and so does a component that is a symbolic link on the PC
// (on Windows any reparse point: a symbolic link, a junction, a mount point). Letter case is ignored, as on
// the handheld's card.
class DeviceStorage {
public:
    explicit DeviceStorage(std::string root) : m_root(std::move(root)) {}

    // The handheld counts as attached while its folder exists.
    bool Attached() const;

    // A pattern with a wildcard in its last component lists the matching entries of that folder, sorted by
    // name; a pattern without one (a closing "\" is dropped) gives the one entry it names. Nothing when the
    // folder or entry does not exist or the pattern is refused.
    std::optional<std::vector<FoundEntry>> Find(const char16_t* pattern) const;

    // Opens a plain file (no links, no folders, no devices) with the handheld's access bits (GENERIC_READ,
    // GENERIC_WRITE) and creation disposition (1 create new, 2 create always, 3 open existing, 4 open always,
    // 5 truncate existing); not open on failure.
    HostFile Open(const char16_t* path, std::uint32_t access, std::uint32_t disposition) const;

    // Removes a file (never a folder); false when there is none or the path is refused.
    bool Delete(const char16_t* path) const;

private:
    std::string m_root;
};

} // namespace kalmo::standin
