#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kalmo {

enum class FileKind { Missing, Folder, RegularFile, Other };

// What path names, links followed. Missing also when it cannot be looked at.
FileKind KindOf(const std::string& path);

// What tells one file from another whatever path names it: through a link, in another letter case, by
// another route through the folders.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    FileKind kind = FileKind::Other;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file at path (links followed), or of the open descriptor; nothing when it cannot be
// looked at.
std::optional<FileIdentity> IdentityOf(const std::string& path);
std::optional<FileIdentity> IdentityOf(int fd);

// What changes when a file is written again: its size and the time of its last change (in the system's own
// units). Nothing when it cannot be looked at.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
std::optional<FileStamp> StampOf(const std::string& path);

} // namespace kalmo
