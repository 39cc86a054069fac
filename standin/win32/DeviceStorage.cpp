// The handheld's storage on Windows. The handheld's names are UTF-16 and a device path of 260 units below the
// device folder is longer than the narrow calls take, so this file uses the wide calls with "\\?\" paths.
// Every folder on the way is opened itself (never through a reparse point) and held without delete sharing
// until the call is over, so that nobody can swap it for a link in the middle of the call.
#include "standin/DeviceStorage.h"

#include "platform/OwnedHandle.h"
#include "platform/Utf8.h"
#include "standin/DevicePath.h"
#include "standin/UnicodeText.h"

#include <algorithm>
#include <windows.h>

namespace kalmo::standin {
namespace {

constexpr std::uint32_t GenericRead = 0x80000000;
constexpr std::uint32_t GenericWrite = 0x40000000;

std::wstring Wide(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}

std::u16string FromWide(const wchar_t* text) {
    const std::wstring_view view(text);
    return std::u16string(view.begin(), view.end());
}

// The device folder as a whole "\\?\" path; nothing when it cannot be named.
std::optional<std::wstring> RootPath(const std::string& root) {
    if (root.empty() || root.size() > 32000) {
        return std::nullopt;
    }
    const int rootSize = static_cast<int>(root.size());
    const int units = ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, root.data(), rootSize, nullptr, 0);
    if (units <= 0) {
        return std::nullopt;
    }
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, root.data(), rootSize, wide.data(), units);
    const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        return std::nullopt;
    }
    std::wstring full(needed, L'\0');
    const DWORD length = ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) {
        return std::nullopt;
    }
    full.resize(length);
    // Without a closing "\", also for a drive's root ("C:"): the device path's components are joined with
    // "\".
    while (!full.empty() && full.back() == L'\\') {
        full.pop_back();
    }
    if (full.empty()) {
        return std::nullopt;
    }
    if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\")) {
        return full;
    }
    if (full.starts_with(L"\\\\")) {
        return L"\\\\?\\UNC\\" + full.substr(2); // a share: \\server\share\folder
    }
    return L"\\\\?\\" + full;
}

bool IsPlainFolder(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// The attributes of the object the handle names; 0 when they cannot be read.
DWORD HandleAttributes(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    return ::GetFileInformationByHandle(handle, &info) != 0 ? info.dwFileAttributes : 0;
}

// Opens the object at path itself, never what a reparse point there leads to.
OwnedFile OpenObject(const std::wstring& path, DWORD access, DWORD sharing, DWORD disposition, DWORD flags) {
    return OwnedFile(::CreateFileW(path.c_str(), access, sharing, nullptr, disposition,
                                   flags | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// The entry of folder whose name is name, letter case ignored as the handheld ignores it: the exact name when
// it is there, else one that differs only in letter case. Windows also answers for a short (8.3) name; such
// an answer does not count.
std::optional<WIN32_FIND_DATAW> StoredEntry(const std::wstring& folder, const std::u16string& name) {
    const std::u16string folded = FoldCase(name);
    WIN32_FIND_DATAW data{};
    {
        const OwnedSearch direct(::FindFirstFileExW((folder + L"\\" + Wide(name)).c_str(), FindExInfoBasic,
                                                    &data, FindExSearchNameMatch, nullptr, 0));
        if (direct && FoldCase(FromWide(data.cFileName)) == folded) {
            return data;
        }
    }
    const OwnedSearch all(::FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &data,
                                             FindExSearchNameMatch, nullptr, 0));
    if (!all) {
        return std::nullopt;
    }
    do {
        if (FoldCase(FromWide(data.cFileName)) == folded) {
            return data;
        }
    } while (::FindNextFileW(all.Get(), &data) != 0);
    return std::nullopt;
}

// The folders below the device folder that a path names, each opened and checked; they stay held (not to be
// renamed or removed) while the object lives.
class FolderChain {
public:
    // False when the device folder or one of the folders is missing or is not a plain folder.
    bool Open(const std::string& root, const std::vector<std::u16string>& folders) {
        const auto rootPath = RootPath(root);
        if (!rootPath) {
            return false;
        }
        // The device folder itself is the user's choice and may be reached through a link.
        const DWORD rootAttributes = ::GetFileAttributesW((*rootPath + L"\\").c_str());
        if (rootAttributes == INVALID_FILE_ATTRIBUTES || (rootAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            return false;
        }
        m_path = *rootPath;
        for (const std::u16string& component : folders) {
            const auto entry = StoredEntry(m_path, component);
            if (!entry || !IsPlainFolder(entry->dwFileAttributes)) {
                return false;
            }
            m_path += L"\\";
            m_path += entry->cFileName;
            OwnedFile folder = OpenObject(m_path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
            if (!folder || !IsPlainFolder(HandleAttributes(folder.Get()))) {
                return false;
            }
            m_held.push_back(std::move(folder));
        }
        return true;
    }

    const std::wstring& Path() const { return m_path; }

private:
    std::wstring m_path;
    std::vector<OwnedFile> m_held;
};

// A plain file on the disk: not a folder, not a reparse point, not a device.
bool IsPlainFile(HANDLE handle) {
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    return ::GetFileInformationByHandle(handle, &info) != 0 &&
           (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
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

bool HostFile::Write(const char* bytes, std::size_t size) {
    if (m_file == Invalid) {
        return false;
    }
    while (size > 0) {
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        DWORD written = 0;
        if (::WriteFile(m_file, bytes, piece, &written, nullptr) == 0 || written == 0) {
            return false;
        }
        bytes += written;
        size -= written;
    }
    return true;
}

void HostFile::Close() {
    if (m_file != Invalid) {
        ::CloseHandle(m_file);
        m_file = Invalid;
    }
}

bool DeviceStorage::Attached() const {
    const DWORD attributes = ::GetFileAttributesA(m_root.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::optional<std::vector<FoundEntry>> DeviceStorage::Find(const char16_t* pattern) const {
    const auto parsed = ParseDevicePath(pattern, true);
    if (!parsed) {
        return std::nullopt;
    }
    FolderChain chain;
    if (!chain.Open(m_root, parsed->folders)) {
        return std::nullopt;
    }
    std::vector<FoundEntry> found;
    if (!parsed->wildcard) {
        const auto entry = StoredEntry(chain.Path(), parsed->leaf);
        if (!entry || (entry->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            return std::nullopt;
        }
        found.push_back(FoundEntry{FromWide(entry->cFileName),
                                   (entry->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
        return found;
    }
    WIN32_FIND_DATAW data{};
    const OwnedSearch folder(::FindFirstFileExW((chain.Path() + L"\\*").c_str(), FindExInfoBasic, &data,
                                                FindExSearchNameMatch, nullptr, 0));
    if (!folder) {
        // A folder without entries still lists "." and ".."; a failure here is a failure of the search.
        return std::nullopt;
    }
    const std::u16string foldedPattern = FoldCase(parsed->leaf);
    std::vector<std::pair<std::string, FoundEntry>> sorted;
    do {
        FoundEntry item{FromWide(data.cFileName), (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0};
        std::string key;
        // Reparse points and names the handheld could not hold are not part of its storage.
        if (item.name == u"." || item.name == u".." ||
            (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
            !utf8::FromUtf16Strict(item.name, key) || item.name.size() > MaxNameUnits ||
            !MatchesPattern(FoldCase(item.name), foldedPattern)) {
            continue;
        }
        sorted.emplace_back(std::move(key), std::move(item));
    } while (::FindNextFileW(folder.Get(), &data) != 0);
    // By the bytes of the UTF-8 names, in the same order as on the other systems.
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    found.reserve(sorted.size());
    for (auto& entry : sorted) {
        found.push_back(std::move(entry.second));
    }
    return found;
}

HostFile DeviceStorage::Open(const char16_t* path, std::uint32_t access, std::uint32_t disposition) const {
    // Replacing or emptying a file happens only once the file is known to be a plain one.
    DWORD openDisposition = 0;
    bool truncate = false;
    switch (disposition) {
    case 1:
        openDisposition = CREATE_NEW;
        break;
    case 2:
        openDisposition = OPEN_ALWAYS;
        truncate = true;
        break;
    case 3:
        openDisposition = OPEN_EXISTING;
        break;
    case 4:
        openDisposition = OPEN_ALWAYS;
        break;
    case 5:
        openDisposition = OPEN_EXISTING;
        truncate = true;
        break;
    default:
        return HostFile();
    }
    const auto parsed = ParseDevicePath(path, false);
    if (!parsed) {
        return HostFile();
    }
    FolderChain chain;
    if (!chain.Open(m_root, parsed->folders)) {
        return HostFile();
    }
    const auto entry = StoredEntry(chain.Path(), parsed->leaf);
    const std::wstring filePath =
        chain.Path() + L"\\" + (entry ? std::wstring(entry->cFileName) : Wide(parsed->leaf));
    DWORD desired = FILE_READ_ATTRIBUTES;
    if ((access & GenericWrite) != 0 || truncate) {
        desired |= GENERIC_WRITE;
    }
    if ((access & GenericRead) != 0 || (access & GenericWrite) == 0) {
        desired |= GENERIC_READ;
    }
    if (!entry) {
        // No file of that name here. The name may still be another file's short name ("ROUTE~1.ITN" for
        // "Route list one.itn"), which the system would open: only a new file is made, then, and a name that
        // is taken all the same is refused.
        if (openDisposition == OPEN_EXISTING) {
            return HostFile();
        }
        openDisposition = CREATE_NEW;
    }
    OwnedFile file = OpenObject(filePath, desired, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                openDisposition, FILE_ATTRIBUTE_NORMAL);
    if (!file || !IsPlainFile(file.Get())) {
        return HostFile();
    }
    if (truncate && ::SetEndOfFile(file.Get()) == 0) {
        return HostFile();
    }
    return HostFile(file.Release());
}

bool DeviceStorage::Delete(const char16_t* path) const {
    const auto parsed = ParseDevicePath(path, false);
    if (!parsed) {
        return false;
    }
    FolderChain chain;
    if (!chain.Open(m_root, parsed->folders)) {
        return false;
    }
    const auto entry = StoredEntry(chain.Path(), parsed->leaf);
    if (!entry) {
        return false;
    }
    // The very object that was checked is removed, through its handle.
    const OwnedFile file =
        OpenObject(chain.Path() + L"\\" + entry->cFileName, DELETE | FILE_READ_ATTRIBUTES,
                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING, 0);
    if (!file || !IsPlainFile(file.Get())) {
        return false;
    }
    FILE_DISPOSITION_INFO remove{TRUE};
    return ::SetFileInformationByHandle(file.Get(), FileDispositionInfo, &remove, sizeof remove) != 0;
}

} // namespace kalmo::standin
