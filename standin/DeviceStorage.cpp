/*
 * Resolves the handheld's device paths below a root folder on the PC and lists, opens or removes
 * what they name. Parse splits and checks the path, OpenFolder walks its folders one descriptor at
 * a time with openat, StoredName picks each entry's on-disk name ignoring letter case, and Find,
 * Open and Delete then act only relative to the last folder's descriptor. Because every step after
 * the root is taken from the previous descriptor with links refused, a link anywhere below the
 * root cannot lead the call outside it.
 */
#include "standin/DeviceStorage.h"

#include "standin/UnicodeText.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalmo::standin {
namespace {

constexpr std::size_t MaxPathUnits = 260;
constexpr std::size_t MaxNameUnits =
    259; // the find record's name field holds 260 units with the closing zero

// Owns one descriptor and closes it when destroyed or replaced; -1 means none.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : m_fd(fd) {}
    ~UniqueFd() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    // Closes the descriptor held before taking the other's, so a folder walk that reassigns it
    // leaks nothing; the self-check keeps a self-move from closing the descriptor it keeps.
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
    // Hands the descriptor to the caller, who then must close it.
    int Release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// A device path split into its folders and its last component, each checked.
struct ParsedPath {
    std::vector<std::u16string> folders;
    std::u16string leaf; // empty when the path ends in "\"
    bool wildcard = false;
};

bool IsAllowedUnit(char16_t unit, bool wildcardAllowed) {
    if (unit < 0x20) {
        return false;
    }
    switch (unit) {
    case u'/':
    case u':':
    case u'"':
    case u'<':
    case u'>':
    case u'|':
        return false;
    case u'*':
    case u'?':
        return wildcardAllowed;
    default:
        return true;
    }
}

// Works like ParseDevicePath but without the Windows-only checks.
std::optional<ParsedPath> Parse(const char16_t* path, bool isSearch) {
    if (path == nullptr) {
        return std::nullopt;
    }
    std::u16string_view text;
    // Looks at most 261 units for the closing zero: a 260-unit path has its zero at index 260 and
    // is taken, while a 261-unit one leaves text empty and is refused below without reading past
    // that unit.
    for (std::size_t length = 0; length <= MaxPathUnits; ++length) {
        if (path[length] == 0) {
            text = std::u16string_view(path, length);
            break;
        }
    }
    if (text.empty() || text.front() != u'\\') {
        return std::nullopt; // too long, empty, or not a path from the handheld's root
    }
    text.remove_prefix(1);
    ParsedPath parsed;
    for (;;) {
        const std::size_t slash = text.find(u'\\');
        const std::u16string_view component = text.substr(0, slash);
        const bool last = slash == std::u16string_view::npos;
        // A closing "\" is accepted only in a search and only after at least one folder; a bare
        // "\" reaches the empty-component check and is refused.
        if (last && component.empty() && isSearch && !parsed.folders.empty()) {
            break; // "\SD CARD\ITN\": the folder itself
        }
        if (component.empty() || component == u"." || component == u"..") {
            return std::nullopt;
        }
        for (const char16_t unit : component) {
            // Wildcards pass only in the last component of a search, so "\A*\b" is refused.
            if (!IsAllowedUnit(unit, last && isSearch)) {
                return std::nullopt;
            }
            if (unit == u'*' || unit == u'?') {
                parsed.wildcard = true;
            }
        }
        std::string unused;
        // Only the check for well-formed UTF-16 matters here; the converted text is thrown away.
        if (!Utf16ToUtf8(component, unused)) {
            return std::nullopt;
        }
        if (last) {
            parsed.leaf = component;
            break;
        }
        parsed.folders.emplace_back(component);
        text = text.substr(slash + 1);
    }
    // The break above needs at least one folder, so back() always has an element here.
    if (!parsed.wildcard && parsed.leaf.empty()) {
        // A search for "\A\B\" names the entry B of folder \A.
        parsed.leaf = parsed.folders.back();
        parsed.folders.pop_back();
    }
    return parsed;
}

// The entry's name as stored in the folder: the exact name when it is there, else one that differs only in
// letter case; nothing when there is neither.
std::optional<std::string> StoredName(int folderFd, const std::u16string& name) {
    std::string utf8;
    // The result is not checked because Parse has already refused names that do not convert.
    Utf16ToUtf8(name, utf8);
    struct stat info {};
    // An exact match wins without reading the folder; links count as present here, and each caller
    // refuses them itself.
    if (::fstatat(folderFd, utf8.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        return utf8;
    }
    // fdopendir takes over the descriptor it is given and closedir closes it, so a duplicate is
    // passed to keep the caller's folder descriptor open.
    DIR* folder = ::fdopendir(::dup(folderFd));
    if (folder == nullptr) {
        return std::nullopt;
    }
    const std::u16string folded = FoldCase(name);
    std::optional<std::string> found;
    std::u16string entryName;
    // When several entries differ only in case, the first in readdir order is taken.
    while (const dirent* entry = ::readdir(folder)) {
        if (Utf8ToUtf16(entry->d_name, entryName) && FoldCase(entryName) == folded) {
            found = entry->d_name;
            break;
        }
    }
    ::closedir(folder);
    return found;
}

// Compares the entry's own type, not its target's: a link is S_IFLNK even when it points at a
// folder.
bool IsType(int folderFd, const std::string& name, mode_t type) {
    struct stat info {};
    return ::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           (info.st_mode & S_IFMT) == type;
}

} // namespace

bool DeviceStorage::Attached() const {
    struct stat info {};
    // stat follows links, so the root itself may be a link to the folder.
    return ::stat(m_root.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

namespace {

// Opens the folder that the components name below the root, never through a link.
UniqueFd OpenFolder(const std::string& root, const std::vector<std::u16string>& folders) {
    // The root is opened without O_NOFOLLOW; if it fails, the loop stops at once and the -1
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
        // O_NOFOLLOW refuses a link at each step, and the assignment closes the parent's
        // descriptor.
        current =
            UniqueFd(::openat(current.Get(), name->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return current;
}

} // namespace

std::optional<std::vector<FoundEntry>> DeviceStorage::Find(const char16_t* pattern) const {
    const auto parsed = Parse(pattern, true);
    if (!parsed) {
        return std::nullopt;
    }
    const UniqueFd folderFd = OpenFolder(m_root, parsed->folders);
    if (folderFd.Get() < 0) {
        return std::nullopt;
    }
    std::vector<FoundEntry> found;
    // Without a wildcard the one named entry is given under its stored spelling, so "\a.itn" can
    // come back as "A.ITN".
    if (!parsed->wildcard) {
        const auto name = StoredName(folderFd.Get(), parsed->leaf);
        if (!name || IsType(folderFd.Get(), *name, S_IFLNK)) {
            return std::nullopt;
        }
        FoundEntry entry;
        Utf8ToUtf16(*name, entry.name);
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
        if (name == "." || name == ".." || !Utf8ToUtf16(name, item.name) || item.name.size() > MaxNameUnits ||
            !MatchesPattern(FoldCase(item.name), foldedPattern)) {
            continue;
        }
        unsigned char type = entry->d_type;
        // Some file systems leave d_type unknown; the entry is then looked at itself, and anything
        // neither a folder nor a link counts as a file.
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
    // Sorts by the bytes of the stored UTF-8 name, which is the order of code points and is
    // case-sensitive.
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    found.reserve(sorted.size());
    for (auto& entry : sorted) {
        found.push_back(std::move(entry.second));
    }
    return found;
}

int DeviceStorage::Open(const char16_t* path, int flags) const {
    const auto parsed = Parse(path, false);
    if (!parsed) {
        return -1;
    }
    const UniqueFd folderFd = OpenFolder(m_root, parsed->folders);
    if (folderFd.Get() < 0) {
        return -1;
    }
    std::string name;
    // An existing entry is opened under its stored spelling; only a new one is created with the
    // caller's spelling.
    if (const auto stored = StoredName(folderFd.Get(), parsed->leaf)) {
        name = *stored;
    } else {
        Utf16ToUtf8(parsed->leaf, name);
    }
    // Without blocking, so that a pipe placed in the folder cannot hold the caller; then only a plain file
    // stays.
    UniqueFd file(::openat(folderFd.Get(), name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
    struct stat info {};
    // Any failure, or anything but a plain file, returns -1, and the destructor closes the
    // descriptor.
    if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return -1;
    }
    ::fcntl(file.Get(), F_SETFL, ::fcntl(file.Get(), F_GETFL) & ~O_NONBLOCK);
    // The caller owns the returned descriptor.
    return file.Release();
}

bool DeviceStorage::Delete(const char16_t* path) const {
    const auto parsed = Parse(path, false);
    if (!parsed) {
        return false;
    }
    const UniqueFd folderFd = OpenFolder(m_root, parsed->folders);
    if (folderFd.Get() < 0) {
        return false;
    }
    const auto name = StoredName(folderFd.Get(), parsed->leaf);
    // Only a plain file is removed; a folder or a link under that name gives false.
    return name && IsType(folderFd.Get(), *name, S_IFREG) &&
           ::unlinkat(folderFd.Get(), name->c_str(), 0) == 0;
}

} // namespace kalmo::standin
