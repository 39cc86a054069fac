#include "platform/FolderChangeReader.h"

#include "platform/SystemError.h"
#include "platform/WideText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <windows.h>

namespace kalmo {

namespace {

// Room for many records per read: a burst of changes costs few system calls. The system's own buffer for the
// folder takes this size too; a record of a full-length name is about 530 bytes.
constexpr DWORD BufferSize = 64 * 1024;

constexpr std::uint32_t Bit(FolderChangeKind kind) {
    return static_cast<std::uint32_t>(kind);
}

constexpr std::uint32_t NameKinds = Bit(FolderChangeKind::Created) | Bit(FolderChangeKind::Removed) |
                                    Bit(FolderChangeKind::RenamedFrom) | Bit(FolderChangeKind::RenamedTo);
constexpr std::uint32_t DataKinds = Bit(FolderChangeKind::Modified) | Bit(FolderChangeKind::Written);

DWORD NotifyFilter(std::uint32_t kinds) {
    DWORD filter = 0;
    if ((kinds & NameKinds) != 0) {
        filter |= FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME;
    }
    if ((kinds & DataKinds) != 0) {
        filter |= FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE;
    }
    // The folder's removal is reported whatever was asked for: a filter is needed for a read at all.
    return filter != 0 ? filter : FILE_NOTIFY_CHANGE_DIR_NAME;
}

// How a failed or finished read is taken.
enum class ReadEnd { Overflow, Gone, Error };

ReadEnd ClassifyReadError(DWORD error) {
    switch (error) {
    case ERROR_NOTIFY_ENUM_DIR: // more changes than the system's buffer held
        return ReadEnd::Overflow;
    case ERROR_ACCESS_DENIED: // the folder is being deleted
    case ERROR_DELETE_PENDING:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_NETNAME_DELETED:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_NOT_READY: // a removable medium taken out
        return ReadEnd::Gone;
    default:
        return ReadEnd::Error;
    }
}

// UTF-16 name as narrow text in the ANSI code page; empty when the code page cannot hold it. Without the
// check the system would put a look-alike ("\uFF52oute.txt" as "route.txt", a full-width "\uFF3C" as "\") or
// "?" in place of a character it lacks: a name of another file, or of none, perhaps outside the folder.
std::string NarrowName(const wchar_t* name, int units) {
    if (units == 0) {
        return {};
    }
    // The UTF-8 code page holds every character, and takes neither the flag nor the question.
    const bool utf8 = ::GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    const int bytes =
        ::WideCharToMultiByte(CP_ACP, flags, name, units, nullptr, 0, nullptr, utf8 ? nullptr : &usedDefault);
    if (bytes <= 0 || usedDefault) {
        return {};
    }
    std::string narrow(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_ACP, flags, name, units, narrow.data(), bytes, nullptr, nullptr);
    return narrow;
}

bool IsFolderNow(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Whether the folder behind the handle is being deleted: it then reports nothing more.
bool DeletePending(HANDLE folder) {
    FILE_STANDARD_INFO info{};
    return ::GetFileInformationByHandleEx(folder, FileStandardInfo, &info, sizeof info) && info.DeletePending;
}

// While no change comes, whether the folder is still there is looked at this often: a cheap look, once a
// second.
constexpr DWORD GoneCheckMs = 1000;

// Whether path names the folder behind the handle: not when the folder was removed or moved away (even if
// another folder of that name has taken its place). A failure to tell counts as the same folder.
bool SameFolder(HANDLE folder, const std::string& path) {
    if (DeletePending(folder)) {
        return false;
    }
    const HANDLE byPath = ::CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (byPath == INVALID_HANDLE_VALUE) {
        // A folder being deleted refuses to be opened: access denied, as the read reports it.
        const DWORD error = ::GetLastError();
        return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND && error != ERROR_ACCESS_DENIED;
    }
    BY_HANDLE_FILE_INFORMATION watched{};
    BY_HANDLE_FILE_INFORMATION named{};
    const bool known =
        ::GetFileInformationByHandle(folder, &watched) && ::GetFileInformationByHandle(byPath, &named);
    ::CloseHandle(byPath);
    return !known ||
           (watched.dwVolumeSerialNumber == named.dwVolumeSerialNumber &&
            watched.nFileIndexHigh == named.nFileIndexHigh && watched.nFileIndexLow == named.nFileIndexLow);
}

} // namespace

// The read in flight: its OVERLAPPED points at the event, and the system writes into the reader's buffer
// until it completes. A read is in flight from Open on (so that changes are recorded from then), and is
// finished, by completion or cancel, before the handle closes.
struct FolderChangeReader::PendingRead {
    OVERLAPPED overlapped{};
    Event done;
    bool inFlight = false;
    DWORD filter = 0;
    std::uint32_t kinds = 0;
};

void FolderChangeBatch::Clear() {
    changes.clear();
    overflow = false;
    gone = false;
}

// The buffer is allocated by new, aligned beyond the DWORD alignment the records need.
FolderChangeReader::FolderChangeReader()
    : m_read(std::make_unique<PendingRead>()), m_buffer(std::make_unique<char[]>(BufferSize)) {}

FolderChangeReader::~FolderChangeReader() {
    Close();
}

bool FolderChangeReader::Open(const std::string& path, std::initializer_list<FolderChangeKind> kinds) {
    Close();
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        SetErrnoFromLastError();
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        errno = ENOTDIR;
        return false;
    }
    const HANDLE folder = ::CreateFileA(
        path.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        SetErrnoFromLastError();
        return false;
    }
    m_read->kinds = 0;
    for (const FolderChangeKind kind : kinds) {
        m_read->kinds |= Bit(kind);
    }
    m_read->filter = NotifyFilter(m_read->kinds);
    m_folder = folder;
    m_path = path;
    if (!StartRead()) {
        const int error = errno;
        Close();
        errno = error;
        return false;
    }
    return true;
}

bool FolderChangeReader::StartRead() {
    PendingRead& read = *m_read;
    read.overlapped = OVERLAPPED{};
    read.overlapped.hEvent = read.done.Handle();
    read.done.Reset();
    if (!::ReadDirectoryChangesW(m_folder.load(), m_buffer.get(), BufferSize, FALSE, read.filter, nullptr,
                                 &read.overlapped, nullptr)) {
        SetErrnoFromLastError();
        return false;
    }
    read.inFlight = true;
    return true;
}

void FolderChangeReader::FinishPendingRead() {
    PendingRead& read = *m_read;
    if (!read.inFlight) {
        return;
    }
    const HANDLE folder = m_folder.load();
    ::CancelIoEx(folder, &read.overlapped);
    // Until the read has ended the system may still write into the buffer: wait for it, whatever its end.
    DWORD bytes = 0;
    ::GetOverlappedResult(folder, &read.overlapped, &bytes, TRUE);
    read.inFlight = false;
}

FolderReadResult FolderChangeReader::Read(FolderChangeBatch& batch, const Event& stop) {
    batch.Clear();
    PendingRead& read = *m_read;
    for (;;) {
        ++m_readCount;
        const HANDLE folder = m_folder.load();
        if (folder == nullptr) {
            errno = EBADF;
            return FolderReadResult::Failed;
        }
        // The cancel and the stop first, so that they win over a finished read.
        if (m_cancel.IsSet()) {
            FinishPendingRead();
            return FolderReadResult::Cancelled;
        }
        if (!read.inFlight && !StartRead()) {
            const DWORD error = ::GetLastError();
            if (ClassifyReadError(error) == ReadEnd::Gone) {
                batch.gone = true;
                return FolderReadResult::Changes;
            }
            return FolderReadResult::Failed;
        }
        const HANDLE handles[3] = {m_cancel.Handle(), stop.Handle(), read.done.Handle()};
        DWORD waited = WAIT_TIMEOUT;
        // Wine reports nothing when the folder is removed or moved away, and Windows nothing when it is
        // moved: while no change comes, a look every while tells whether the path still names this folder.
        while ((waited = ::WaitForMultipleObjects(3, handles, FALSE, GoneCheckMs)) == WAIT_TIMEOUT) {
            if (!SameFolder(folder, m_path)) {
                FinishPendingRead();
                batch.gone = true;
                return FolderReadResult::Changes;
            }
        }
        if (waited == WAIT_OBJECT_0) {
            // Cancelled for good: end the read, so that the buffer is never written after this returns.
            FinishPendingRead();
            return FolderReadResult::Cancelled;
        }
        if (waited == WAIT_OBJECT_0 + 1) {
            // A stop leaves the read in flight: the changes it gathers stay for a later read, and Close ends
            // it.
            return FolderReadResult::Cancelled;
        }
        if (waited != WAIT_OBJECT_0 + 2) {
            SetErrnoFromLastError();
            return FolderReadResult::Failed;
        }
        DWORD bytes = 0;
        const bool finished = ::GetOverlappedResult(folder, &read.overlapped, &bytes, FALSE);
        const DWORD error = finished ? ERROR_SUCCESS : ::GetLastError();
        if (!finished && error == ERROR_IO_INCOMPLETE) {
            continue; // the event without a finished read: wait again
        }
        read.inFlight = false;
        if (!finished) {
            switch (ClassifyReadError(error)) {
            case ReadEnd::Overflow:
                batch.overflow = true;
                return FolderReadResult::Changes;
            case ReadEnd::Gone:
                batch.gone = true;
                return FolderReadResult::Changes;
            case ReadEnd::Error:
                // Also a read ended by another's cancel (ERROR_OPERATION_ABORTED): the caller pauses and
                // reads again, which starts a new one.
                errno = ErrnoFromWin32(error);
                return FolderReadResult::Failed;
            }
        }
        if (bytes == 0) {
            // The records did not fit into the buffer: the system dropped them.
            batch.overflow = true;
        } else {
            CollectRecords(batch, bytes);
        }
        if (DeletePending(folder)) {
            batch.gone = true;
        }
        return FolderReadResult::Changes;
    }
}

void FolderChangeReader::CollectRecords(FolderChangeBatch& batch, unsigned long bytes) const {
    const std::uint32_t kinds = m_read->kinds;
    const char* const base = m_buffer.get();
    const std::size_t size = std::min<std::size_t>(bytes, BufferSize);
    constexpr std::size_t HeaderSize = offsetof(FILE_NOTIFY_INFORMATION, FileName);
    std::wstring name;
    for (std::size_t at = 0; at + HeaderSize <= size;) {
        FILE_NOTIFY_INFORMATION record;
        std::memcpy(&record, base + at, HeaderSize);
        const std::size_t nameBytes = std::min<std::size_t>(record.FileNameLength, size - at - HeaderSize);
        name.resize(nameBytes / sizeof(wchar_t));
        std::memcpy(name.data(), base + at + HeaderSize, name.size() * sizeof(wchar_t));
        const std::string narrow = NarrowName(name.data(), static_cast<int>(name.size()));
        const auto add = [&](FolderChangeKind kind, bool knowFolder) {
            if ((kinds & Bit(kind)) != 0) {
                batch.changes.push_back({narrow, kind, knowFolder && IsFolderNow(m_path + "\\" + narrow)});
            }
        };
        if (!narrow.empty()) {
            switch (record.Action) {
            case FILE_ACTION_ADDED:
                // A file moved in from another folder arrives only as a new name, data and all.
                add(FolderChangeKind::Created, true);
                add(FolderChangeKind::Written, true);
                break;
            case FILE_ACTION_REMOVED:
                add(FolderChangeKind::Removed, false);
                break;
            case FILE_ACTION_MODIFIED:
                // No record tells when the writer is done: each data change counts as written.
                add(FolderChangeKind::Modified, true);
                add(FolderChangeKind::Written, true);
                break;
            case FILE_ACTION_RENAMED_OLD_NAME:
                add(FolderChangeKind::RenamedFrom, false);
                break;
            case FILE_ACTION_RENAMED_NEW_NAME:
                add(FolderChangeKind::RenamedTo, true);
                break;
            default:
                break;
            }
        }
        if (record.NextEntryOffset == 0) {
            break;
        }
        at += record.NextEntryOffset;
    }
}

bool FolderChangeReader::ListFiles(std::vector<std::string>& names) const {
    names.clear();
    if (!IsOpen()) {
        errno = EBADF;
        return false;
    }
    // Listed with the wide call, so that names the ANSI code page cannot hold are left out as the change
    // records leave them out, instead of coming back as look-alikes.
    WIN32_FIND_DATAW data;
    const HANDLE search = ::FindFirstFileExW((AnsiToUtf16(m_path) + L"\\*").c_str(), FindExInfoBasic, &data,
                                             FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        if (::GetLastError() == ERROR_FILE_NOT_FOUND) {
            return true; // nothing in it, not even "."
        }
        SetErrnoFromLastError();
        return false;
    }
    do {
        const std::string name = NarrowName(data.cFileName, static_cast<int>(std::wcslen(data.cFileName)));
        bool file = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
        if (file && !name.empty() && (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            // A link counts as what it points to, as opening it by its path would see it.
            const DWORD target = ::GetFileAttributesA((m_path + "\\" + name).c_str());
            file = target != INVALID_FILE_ATTRIBUTES && (target & FILE_ATTRIBUTE_DIRECTORY) == 0;
        }
        if (file && !name.empty()) {
            names.push_back(name);
        }
    } while (::FindNextFileW(search, &data));
    const DWORD error = ::GetLastError();
    ::FindClose(search);
    std::sort(names.begin(), names.end());
    if (error != ERROR_NO_MORE_FILES) {
        errno = ErrnoFromWin32(error);
        return false;
    }
    return true;
}

void FolderChangeReader::Close() {
    if (m_folder.load() != nullptr) {
        FinishPendingRead();
        ::CloseHandle(m_folder.exchange(nullptr));
    }
    m_path.clear();
}

void FolderChangeReader::Cancel() {
    m_cancel.Set();
}

} // namespace kalmo
