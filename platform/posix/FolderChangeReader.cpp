/*
 * Watches one folder through inotify and turns the kernel's records into batches of named changes.
 * Open builds a nonblocking inotify descriptor whose watch mask comes from the requested kinds
 * plus the folder's own removal or move. Read blocks in poll on that descriptor together with a
 * cancel event and the caller's stop event, then decodes every record of one read into the batch.
 * ListFiles gives the watched folder's regular files, sorted. Close swaps the atomic descriptor to
 * -1, and Read reloads it on each pass, failing with EBADF once it is gone.
 */
#include "platform/FolderChangeReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalmo {

namespace {

// Room for many records per read: a burst of changes costs few system calls. Each record is at most
// sizeof(inotify_event) + NAME_MAX + 1 bytes, so one always fits.
constexpr std::size_t BufferSize = 64 * 1024;

// Any of these bits means the watch itself has ended: the folder was removed, moved away or
// unmounted, or the kernel dropped the watch.
constexpr std::uint32_t GoneMask = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

std::uint32_t InotifyMask(FolderChangeKind kind) {
    switch (kind) {
    case FolderChangeKind::Created:
        return IN_CREATE;
    case FolderChangeKind::Modified:
        return IN_MODIFY;
    case FolderChangeKind::Written:
        return IN_CLOSE_WRITE;
    case FolderChangeKind::Removed:
        return IN_DELETE;
    case FolderChangeKind::RenamedFrom:
        return IN_MOVED_FROM;
    case FolderChangeKind::RenamedTo:
        return IN_MOVED_TO;
    }
    return 0;
}

// When one record carries several bits, the earliest kind in this list wins: a mask of
// IN_CLOSE_WRITE | IN_MODIFY gives Written. Returns false when none of the six bits is set.
bool KindOf(std::uint32_t mask, FolderChangeKind& kind) {
    static constexpr FolderChangeKind Preferred[] = {
        FolderChangeKind::Written, FolderChangeKind::RenamedTo, FolderChangeKind::RenamedFrom,
        FolderChangeKind::Removed, FolderChangeKind::Created,   FolderChangeKind::Modified};
    for (const FolderChangeKind k : Preferred) {
        if ((mask & InotifyMask(k)) != 0) {
            kind = k;
            return true;
        }
    }
    return false;
}

} // namespace

void FolderChangeBatch::Clear() {
    changes.clear();
    overflow = false;
    gone = false;
}

// Records are copied out of the buffer before use, so it needs no particular alignment.
FolderChangeReader::FolderChangeReader() : m_buffer(std::make_unique<char[]>(BufferSize)) {}

FolderChangeReader::~FolderChangeReader() {
    Close();
}

bool FolderChangeReader::Open(const std::string& path, std::initializer_list<FolderChangeKind> kinds) {
    // An earlier watch is closed first, so a failed Open leaves the reader closed.
    Close();
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // IN_ONLYDIR makes a path that is not a folder fail with ENOTDIR. The self bits are always
    // asked for, so that batch.gone is reported whatever kinds the caller chose.
    std::uint32_t mask = IN_ONLYDIR | IN_DELETE_SELF | IN_MOVE_SELF;
    for (const FolderChangeKind kind : kinds) {
        mask |= InotifyMask(kind);
    }
    if (::inotify_add_watch(fd, path.c_str(), mask) < 0) {
        // close may change errno, so the watch's own error is kept for the caller.
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    m_inotifyFd = fd;
    m_path = path;
    return true;
}

FolderReadResult FolderChangeReader::Read(FolderChangeBatch& batch, const Event& stop) {
    batch.Clear();
    // One successful read ends the call with Changes, even when every record in it was skipped and
    // the batch is empty.
    for (;;) {
        ++m_readCount;
        const int fd = m_inotifyFd.load();
        if (fd < 0) {
            errno = EBADF;
            return FolderReadResult::Failed;
        }
        pollfd fds[3] = {{m_cancel.Handle(), POLLIN, 0}, {stop.Handle(), POLLIN, 0}, {fd, POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return FolderReadResult::Failed;
        }
        // Either event ends the call before the descriptor is read, so records still waiting stay
        // queued for a later Read.
        if ((fds[0].revents | fds[1].revents) != 0) {
            return FolderReadResult::Cancelled;
        }
        const ssize_t count = ::read(fd, m_buffer.get(), BufferSize);
        if (count < 0) {
            // EAGAIN happens because the descriptor is nonblocking and another wake-up may already
            // have drained it.
            if (errno == EINTR || errno == EAGAIN) {
                continue; // woken without a record: wait again
            }
            return FolderReadResult::Failed;
        }
        const char* const end = m_buffer.get() + count;
        for (const char* at = m_buffer.get(); at < end;) {
            inotify_event event;
            std::memcpy(&event, at, sizeof event);
            const char* const name = at + sizeof event;
            // event.len counts the name with its zero padding, so this lands on the next record's
            // header.
            at = name + event.len;
            if ((event.mask & IN_Q_OVERFLOW) != 0) {
                batch.overflow = true;
                continue;
            }
            if ((event.mask & GoneMask) != 0) {
                batch.gone = true;
                continue;
            }
            FolderChangeKind kind;
            // A record without a name concerns the folder itself, not an entry in it.
            if (event.len == 0 || !KindOf(event.mask, kind)) {
                continue;
            }
            // The name is padded with zeros up to the record's length.
            batch.changes.push_back(
                {std::string(name, ::strnlen(name, event.len)), kind, (event.mask & IN_ISDIR) != 0});
        }
        return FolderReadResult::Changes;
    }
}

bool FolderChangeReader::ListFiles(std::vector<std::string>& names) const {
    names.clear();
    if (!IsOpen()) {
        errno = EBADF;
        return false;
    }
    DIR* const dir = ::opendir(m_path.c_str());
    if (dir == nullptr) {
        return false;
    }
    // readdir reports an error only through errno while its end leaves errno alone, so errno is
    // cleared before each call.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        bool file = entry->d_type == DT_REG;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            // A link counts as what it points to, as opening it by its path would see it.
            struct stat status;
            file = ::fstatat(::dirfd(dir), entry->d_name, &status, 0) == 0 && S_ISREG(status.st_mode);
        }
        if (file) {
            names.emplace_back(name);
        }
        errno = 0;
    }
    // closedir and sort may change errno, so the listing's own result is saved and restored.
    const int error = errno;
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    errno = error;
    return error == 0;
}

void FolderChangeReader::Close() {
    // The exchange makes a second Close, such as the destructor's after an explicit one, do
    // nothing.
    const int fd = m_inotifyFd.exchange(-1);
    if (fd >= 0) {
        ::close(fd); // with a watch on it this waits for the kernel's grace period: milliseconds
    }
    m_path.clear();
}

void FolderChangeReader::Cancel() {
    m_cancel.Set();
}

} // namespace kalmo
