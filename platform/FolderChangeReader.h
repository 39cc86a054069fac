#pragma once

#include "platform/Event.h"

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace kalmo {

// What happened to a name in the watched folder.
enum class FolderChangeKind : std::uint32_t {
    Created = 1,      // a name appeared (the file may still be being written)
    Modified = 2,     // data was written (the writer may not be done)
    Written = 4,      // a file that was open for writing has been closed
    Removed = 8,      // a name was removed
    RenamedFrom = 16, // a name was renamed away (within the folder or out of it)
    RenamedTo = 32,   // a name was renamed into place (within the folder or into it)
};

struct FolderChange {
    std::string name;
    FolderChangeKind kind;
    bool isFolder; // the name is a subfolder
};

// The records of one read, in the order the system reported them.
struct FolderChangeBatch {
    std::vector<FolderChange> changes;
    bool overflow = false; // the system dropped changes: some that happened are not in any batch
    bool gone = false;     // the folder was removed, moved away or unmounted: no further changes will come

    void Clear();
};

enum class FolderReadResult {
    Changes,   // the batch holds what was read (possibly only overflow or gone)
    Cancelled, // Cancel() or the stop event ended the wait; nothing was read
    Failed,    // the read failed; errno tells why
};

// Change reads on one folder (not its subfolders): on inotify, or on Windows with ReadDirectoryChangesW.
// Open, Read, ListFiles and Close belong to one thread, the watching one; Cancel may come from any thread and
// ends a blocked Read at once. Cancelling never closes a descriptor or handle, so that no other thread can be
// waiting on one that is closed under it (and perhaps reused): the owner closes them, in Close or the
// destructor, after its last read.
//
// What Windows reports differs in three ways. It has no "closed after writing" record: a data change is
// reported as Written (and as Modified, when asked for), so a file still being written is reported again on
// each later change; a new name is reported as Written too (after Created), since a file moved in from
// another folder arrives only as a new name. Whether a name is a subfolder is known only while the name
// exists when the read returns (so never for Removed and RenamedFrom). The folder's removal or move is
// noticed within a second while no change comes (the system reports neither in every case).
class FolderChangeReader {
public:
    FolderChangeReader(); // throws std::system_error when the system cannot make an event
    ~FolderChangeReader();
    FolderChangeReader(const FolderChangeReader&) = delete;
    FolderChangeReader& operator=(const FolderChangeReader&) = delete;

    // Starts watching the folder at path for the given kinds of change; its disappearance is always reported.
    // False, with errno set, when path is no folder that can be watched (missing, not a folder, no access,
    // empty).
    bool Open(const std::string& path, std::initializer_list<FolderChangeKind> kinds);
#ifdef _WIN32
    bool IsOpen() const {
        return m_folder.load() != nullptr;
    } // any thread
#else
    bool IsOpen() const {
        return m_inotifyFd.load() >= 0;
    } // any thread
#endif
    // Blocks until the system reports changes, Cancel() is called or stop is set. The cancel and the stop win
    // over pending changes, which stay pending for a later read.
    FolderReadResult Read(FolderChangeBatch& batch, const Event& stop);
    // The names of the files (not subfolders) that are in the folder now, sorted. False, with errno set, when
    // the folder cannot be listed.
    bool ListFiles(std::vector<std::string>& names) const;
    void Close();

    // Any thread: ends a blocked Read and makes every later Read return Cancelled at once.
    void Cancel();
    bool Cancelled() const {
        return m_cancel.IsSet();
    }

    // Reads attempted since construction: a figure for tests and diagnostics (a busy loop shows here).
    std::uint64_t ReadCount() const {
        return m_readCount.load();
    }

private:
#ifdef _WIN32
    struct PendingRead; // the OVERLAPPED of the read in flight, its event and what the read asks for
    bool StartRead();
    void FinishPendingRead();
    void CollectRecords(FolderChangeBatch& batch, unsigned long bytes) const;

    // The folder's handle, null while closed. Changed by the owner only; atomic so that IsOpen may be asked
    // on any thread.
    std::atomic<void*> m_folder{nullptr};
    std::unique_ptr<PendingRead> m_read;
#else
    // Changed by the owner only; atomic so that IsOpen may be asked on any thread.
    std::atomic<int> m_inotifyFd{-1};
#endif
    std::string m_path;
    Event m_cancel;
    std::unique_ptr<char[]> m_buffer; // one read's records
    std::atomic<std::uint64_t> m_readCount{0};
};

} // namespace kalmo
