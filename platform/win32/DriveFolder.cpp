#include "platform/DriveFolder.h"

#include "platform/FileSearch.h"
#include "platform/SystemError.h"
#include "platform/WideText.h"

#include <cerrno>
#include <windows.h>

namespace kalmo {
namespace {

// folder, a backslash and name, in UTF-16. False when the text cannot be converted.
bool WidePath(const std::string& folder, std::string_view name, std::wstring& path) {
    std::string narrow = folder;
    if (!narrow.empty() && narrow.back() != '\\' && narrow.back() != '/') {
        narrow += '\\';
    }
    narrow += name;
    return NarrowToWide(narrow, path);
}

int ErrnoOf(DWORD error) {
    return ErrnoFromWin32(error);
}

// Closes a search on every way out.
class Search {
public:
    explicit Search(HANDLE handle) : m_handle(handle) {}
    ~Search() {
        if (m_handle != INVALID_HANDLE_VALUE) {
            ::FindClose(m_handle);
        }
    }
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;
    bool Valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle;
};

HANDLE FindFirst(const std::wstring& pattern, WIN32_FIND_DATAW& data) {
    return ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
}

} // namespace

int FindFolderIgnoringCase(const std::string& folder, std::string_view name, std::string& spelt) {
    spelt.clear();
    std::wstring pattern;
    if (folder.empty() || !WidePath(folder, name, pattern)) {
        return ENOENT;
    }
    // Without a wildcard the search finds the one entry of that name (the system matches letters in any
    // case) and gives its name as it is spelt on the drive.
    WIN32_FIND_DATAW data;
    const Search search(FindFirst(pattern, data));
    if (!search.Valid()) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ENOENT : ErrnoOf(error);
    }
    // The search also matches a short name: "ITN" could be the short form of a longer name.
    std::string found;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || !WideToNarrow(data.cFileName, found) ||
        !SameAsciiLetters(found, name)) {
        return ENOENT;
    }
    spelt = found;
    return 0;
}

int ListFilesWithExtension(const std::string& folder, std::string_view extension,
                           std::vector<std::string>& names) {
    names.clear();
    std::wstring pattern;
    if (folder.empty() || !WidePath(folder, "*", pattern)) {
        return ENOENT;
    }
    WIN32_FIND_DATAW data;
    const Search search(FindFirst(pattern, data));
    if (!search.Valid()) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? 0 : ErrnoOf(error); // a folder without any entry
    }
    do {
        constexpr DWORD NotAFile =
            FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
        std::string name;
        // A name with a character the code page lacks could be neither opened nor deleted by name.
        if ((data.dwFileAttributes & NotAFile) == 0 && WideToNarrow(data.cFileName, name) &&
            !name.starts_with('.') && HasExtension(name, extension)) {
            names.push_back(std::move(name));
        }
    } while (::FindNextFileW(search.Get(), &data));
    const DWORD error = ::GetLastError();
    return error == ERROR_NO_MORE_FILES ? 0 : ErrnoOf(error);
}

int RemoveRegularFile(const std::string& path) {
    std::wstring wide;
    if (!NarrowToWide(path, wide) || wide.empty()) {
        return ENOENT;
    }
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return ErrnoOf(::GetLastError());
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return EISDIR;
    }
    if ((attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0) {
        return EPERM;
    }
    return ::DeleteFileW(wide.c_str()) ? 0 : ErrnoOf(::GetLastError());
}

void FlushFolder(const std::string&) {
    // Windows writes a rename through to the drive when asked to (MOVEFILE_WRITE_THROUGH): there is no
    // folder to flush.
}

} // namespace kalmo
