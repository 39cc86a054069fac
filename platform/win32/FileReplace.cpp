/*
 * Reads a whole file into memory, replaces a file's contents so that it is never left half
 * written, and creates a folder, each returning 0 or an errno value. A replacement follows a
 * symbolic link to its target, writes the bytes to a new sibling file, flushes and closes it, and
 * only then renames it over the target. On any failure the sibling is deleted and the target keeps
 * its old contents. LastErrno must run right after the failing call, before another call changes
 * the last error.
 */
#include "platform/FileReplace.h"

#include "platform/OwnedHandle.h"
#include "platform/SystemError.h"
#include "platform/WideText.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>
#include <windows.h>

namespace kalmo {
namespace {

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

int LastErrno() {
    return ErrnoFromWin32(::GetLastError());
}

// The file a write through path reaches: the target of a symbolic link, or path itself.
int FollowLink(std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return 0;
    }
    const OwnedFile file(::CreateFileW(path.c_str(), 0, ShareAll, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file) {
        // A link whose target is missing: the system's own write would fail as well.
        return LastErrno();
    }
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length =
            ::GetFinalPathNameByHandleW(file.Get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) {
            return LastErrno();
        }
        // A value below the buffer size is the length written; otherwise it is the size needed,
        // terminator included.
        if (length < buffer.size()) {
            path.assign(buffer.data(), length);
            return 0;
        }
        // A 300-character path returns 301 against the first 260 slots, so the buffer grows to 302
        // and the next call returns 300.
        buffer.resize(length + 1);
    }
}

} // namespace

int ReadRegularFile(const std::string& path, std::string& bytes) {
    // Cleared here and again on a read error, so a failure never leaves partial contents behind.
    bytes.clear();
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return LastErrno();
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return EISDIR;
    }
    const OwnedFile file(::CreateFileA(path.c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return LastErrno();
    }
    // Only disk files are read; a pipe or console handle gives NotARegularFile.
    if (::GetFileType(file.Get()) != FILE_TYPE_DISK) {
        return NotARegularFile;
    }
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        DWORD count = 0;
        if (!::ReadFile(file.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &count, nullptr)) {
            const int error = LastErrno();
            bytes.clear();
            return error;
        }
        if (count == 0) {
            return 0;
        }
        bytes.append(buffer.data(), count);
    }
}

int ReplaceFileContents(const std::string& path, std::string_view bytes, NewFileAccess) {
    std::wstring target = AnsiToUtf16(path);
    // An empty converted path names nothing, so it is reported as missing.
    if (target.empty()) {
        return ENOENT;
    }
    if (const int error = FollowLink(target); error != 0) {
        return error;
    }
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    // A file the user made read-only stays as it is, as writing into it in place would fail.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return EACCES;
    }
    std::wstring tempPath;
    HANDLE created = INVALID_HANDLE_VALUE;
    // Names run "a.txt.4242-0.tmp", "a.txt.4242-1.tmp" and so on, with 4242 the process id. Only a
    // taken name moves on to the next attempt; any other failure ends the call.
    for (int attempt = 0; attempt < 100 && created == INVALID_HANDLE_VALUE; ++attempt) {
        wchar_t suffix[48];
        std::swprintf(suffix, 48, L".%lu-%d.tmp", static_cast<unsigned long>(::GetCurrentProcessId()),
                      attempt);
        tempPath = target + suffix;
        // CREATE_NEW never opens a name that is taken (by a file a killed run left, or another writer's).
        created = ::CreateFileW(tempPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
        if (created == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS &&
            ::GetLastError() != ERROR_ALREADY_EXISTS) {
            return LastErrno();
        }
    }
    if (created == INVALID_HANDLE_VALUE) {
        return EEXIST;
    }
    OwnedFile file(created);
    int error = 0;
    while (error == 0 && !bytes.empty()) {
        // Each write is capped at 1 GiB so the count fits a DWORD, and remove_prefix advances by
        // what was actually written; 3 GiB goes out in three pieces.
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(file.Get(), bytes.data(), piece, &written, nullptr)) {
            error = LastErrno();
        } else if (written == 0) {
            // A successful write that moves nothing would loop forever, so it counts as a full
            // disk.
            error = ENOSPC;
        }
        bytes.remove_prefix(written);
    }
    // The data must be on disk before the rename makes it the target's contents.
    if (error == 0 && !::FlushFileBuffers(file.Get())) {
        error = LastErrno();
    }
    // Closed here, not at the end of the scope: a close that fails is a write that failed.
    if (!::CloseHandle(file.Release()) && error == 0) {
        error = LastErrno();
    }
    if (error == 0 && !::MoveFileExW(tempPath.c_str(), target.c_str(),
                                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = LastErrno();
    }
    if (error != 0) {
        ::DeleteFileW(tempPath.c_str());
    }
    return error;
}

int CreateFolder(const std::string& path, NewFileAccess) {
    const std::wstring folder = AnsiToUtf16(path);
    if (folder.empty()) {
        return ENOENT;
    }
    if (::CreateDirectoryW(folder.c_str(), nullptr)) {
        return 0;
    }
    if (::GetLastError() != ERROR_ALREADY_EXISTS) {
        return LastErrno();
    }
    // An existing folder counts as success, while an existing file of that name gives ENOTDIR.
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return LastErrno();
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : ENOTDIR;
}

} // namespace kalmo
