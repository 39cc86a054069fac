/*
 * Maps device paths onto host files below m_root. OpenFolder walks the parsed folder components
 * with openat, so each level is resolved against the descriptor of the one above. StoredName finds
 * an entry under its exact name or else ignoring letter case. Find, Open and Delete all parse the
 * path, open its folder this way, then act on the leaf, refusing links. UniqueFd owns every
 * descriptor along the way, and a HostFile owns only the one handed to the caller.
 */
#include "standin/DeviceStorage.h"

#include "platform/Utf8.h"
#include "standin/DevicePath.h"
#include "standin/UnicodeText.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalmo::standin {
namespace {

// Move-only owner of a descriptor, with -1 meaning none; it closes what it holds on destruction or
// reassignment, and Release hands ownership out.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : m_fd(fd) {}
    ~UniqueFd() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            if (m_fd >= 0) {
                ::close(m_fd);
            }
            m_fd = other.Release();
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return m_fd; }
    int Release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

constexpr std::uint32_t GenericRead = 0x80000000;
constexpr std::uint32_t GenericWrite = 0x40000000;

// open() flags for the handheld's access bits and creation disposition; -1 for a disposition it does not
// know.
int OpenFlags(std::uint32_t access, std::uint32_t disposition) {
    // Write without read gives O_WRONLY, both give O_RDWR, and read only or no bits give O_RDONLY.
    int flags = O_RDONLY;
    if ((access & GenericWrite) != 0) {
        flags = (access & GenericRead) != 0 ? O_RDWR : O_WRONLY;
    }
    switch (disposition) {
    case 1: // create new
        return flags | O_CREAT | O_EXCL;
    case 2: // create always: replace and empty
        return flags | O_CREAT | O_TRUNC;
    case 3: // open existing
        return flags;
    case 4: // open always
        return flags | O_CREAT;
    case 5: // truncate existing
        return flags | O_TRUNC;
    default:
        return -1;
    }
}

// The entry's name as stored in the folder: the exact name when it is there, else one that differs only in
// letter case; nothing when there is neither.
std::optional<std::string> StoredName(int folderFd, const std::u16string& name) {
    // The exact name is tried first, so a folder is scanned only on a case mismatch;
    // AT_SYMLINK_NOFOLLOW lets a link count as present by its own entry.
    std::string exact;
    utf8::FromUtf16Strict(name, exact);
    struct stat info {};
    if (::fstatat(folderFd, exact.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        return exact;
    }
    // A duplicate is given to fdopendir because closedir closes the descriptor it took, while the
    // caller keeps folderFd.
    DIR* folder = ::fdopendir(::dup(folderFd));
    if (folder == nullptr) {
        return std::nullopt;
    }
    const std::u16string folded = FoldCase(name);
    std::optional<std::string> found;
    std::u16string entryName;
    // When several entries fold to the same name, the first one in readdir order wins; entries
    // that are not valid UTF-8 never match.
    while (const dirent* entry = ::readdir(folder)) {
        if (utf8::ToUtf16Strict(entry->d_name, entryName) && FoldCase(entryName) == folded) {
            found = entry->d_name;
            break;
        }
    }
    ::closedir(folder);
    return found;
}

bool IsType(int folderFd, const std::string& name, mode_t type) {
    struct stat info {};
    return ::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           (info.st_mode & S_IFMT) == type;
}

} // namespace

HostFile& HostFile::operator=(HostFile&& other) noexcept {
    if (this != &other) {
        Close();
        m_file = other.m_file;
        other.m_file = Invalid;
    }
    return *this;
}

// Loops over partial writes and retries after EINTR; any other error returns false, possibly after
// part of the data was written. A size of 0 returns true without calling write.
bool HostFile::Write(const char* bytes, std::size_t size) {
    if (m_file < 0) {
        return false;
    }
    while (size > 0) {
        const ssize_t written = ::write(m_file, bytes, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

void HostFile::Close() {
    if (m_file >= 0) {
        ::close(m_file);
        m_file = Invalid;
    }
}

bool DeviceStorage::Attached() const {
    struct stat info {};
    // stat follows links, so the root itself may be a link to a folder.
    return ::stat(m_root.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

namespace {

// Opens the folder that the components name below the root, never through a link.
UniqueFd OpenFolder(const std::string& root, const std::vector<std::u16string>& folders) {
    // Only the root is opened without O_NOFOLLOW; if it fails, the loop stops and the invalid
    // descriptor is returned.
    UniqueFd current(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (const std::u16string& component : folders) {
        if (current.Get() < 0) {
            break;
        }
        const auto name = StoredName(current.Get(), component);
        if (!name) {
            return UniqueFd();
        }
        // Assigning closes the parent folder's descriptor once the child is open; O_NOFOLLOW makes
        // a link component fail the walk.
        current =
            UniqueFd(::openat(current.Get(), name->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return current;
}

} // namespace

std::optional<std::vector<FoundEntry>> DeviceStorage::Find(const char16_t* pattern) const {
    const auto parsed = ParseDevicePath(pattern, true);
    if (!parsed) {
        return std::nullopt;
    }
    const UniqueFd folderFd = OpenFolder(m_root, parsed->folders);
    if (folderFd.Get() < 0) {
        return std::nullopt;
    }
    std::vector<FoundEntry> found;
    // Without a wildcard, the result is the single named entry, spelt as stored; a missing name or
    // a link fails the whole search rather than giving an empty list.
    if (!parsed->wildcard) {
        const auto name = StoredName(folderFd.Get(), parsed->leaf);
        if (!name || IsType(folderFd.Get(), *name, S_IFLNK)) {
            return std::nullopt;
        }
        FoundEntry entry;
        utf8::ToUtf16Strict(*name, entry.name);
        entry.folder = IsType(folderFd.Get(), *name, S_IFDIR);
        found.push_back(std::move(entry));
        return found;
    }
    DIR* folder = ::fdopendir(::dup(folderFd.Get()));
    if (folder == nullptr) {
        return std::nullopt;
    }
    const std::u16string foldedPattern = FoldCase(parsed->leaf);
    std::vector<std::pair<std::string, FoundEntry>> sorted;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        FoundEntry item;
        // Links and names the handheld could not hold are not part of its storage.
        if (name == "." || name == ".." || !utf8::ToUtf16Strict(name, item.name) ||
            item.name.size() > MaxNameUnits || !MatchesPattern(FoldCase(item.name), foldedPattern)) {
            continue;
        }
        // Some file systems leave d_type unknown; fstatat then decides, and any type other than
        // folder or link counts as a plain entry.
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat info {};
            if (::fstatat(folderFd.Get(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
                continue;
            }
            type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISLNK(info.st_mode) ? DT_LNK : DT_REG;
        }
        if (type == DT_LNK) {
            continue;
        }
        item.folder = type == DT_DIR;
        sorted.emplace_back(std::string(name), std::move(item));
    }
    ::closedir(folder);
    // Sorted by the stored bytes, so "B.txt" comes before "a.txt", and the order does not depend
    // on readdir.
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    found.reserve(sorted.size());
    for (auto& entry : sorted) {
        found.push_back(std::move(entry.second));
    }
    return found;
}

HostFile DeviceStorage::Open(const char16_t* path, std::uint32_t access, std::uint32_t disposition) const {
    const int flags = OpenFlags(access, disposition);
    const auto parsed = ParseDevicePath(path, false);
    if (flags < 0 || !parsed) {
        return HostFile();
    }
    const UniqueFd folderFd = OpenFolder(m_root, parsed->folders);
    if (folderFd.Get() < 0) {
        return HostFile();
    }
    std::string name;
    // An entry differing only in case is reused, so "Foo.TXT" opens an existing "foo.txt" instead
    // of creating a second file; otherwise the given spelling is created.
    if (const auto stored = StoredName(folderFd.Get(), parsed->leaf)) {
        name = *stored;
    } else {
        utf8::FromUtf16Strict(parsed->leaf, name);
    }
    // Without blocking, so that a pipe placed in the folder cannot hold the caller; then only a plain file
    // stays.
    UniqueFd file(::openat(folderFd.Get(), name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
    struct stat info {};
    if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return HostFile();
    }
    ::fcntl(file.Get(), F_SETFL, ::fcntl(file.Get(), F_GETFL) & ~O_NONBLOCK);
    return HostFile(file.Release());
}

bool DeviceStorage::Delete(const char16_t* path) const {
    const auto parsed = ParseDevicePath(path, false);
    if (!parsed) {
        return false;
    }
    const UniqueFd folderFd = OpenFolder(m_root, parsed->folders);
    if (folderFd.Get() < 0) {
        return false;
    }
    const auto name = StoredName(folderFd.Get(), parsed->leaf);
    // Only a regular file is removed; a folder, a link or a missing name returns false.
    return name && IsType(folderFd.Get(), *name, S_IFREG) &&
           ::unlinkat(folderFd.Get(), name->c_str(), 0) == 0;
}

} // namespace kalmo::standin
