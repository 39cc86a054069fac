#pragma once

#include "device/WriteDriveFile.h"
#include "platform/Event.h"
#include "platform/WorkerThread.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kalmo {

// Writes and deletes files on a navigator's drive on a thread of its own, one job after the other, so that a
// drive that stops answering (a FUSE or network drive whose server hangs) holds up this thread alone: never
// the window, never closing. Jobs are handed in, and their results taken, from one thread (the window's).
class DriveWriter : public WorkerThread {
public:
    struct Deletion {
        std::string folder;
        std::string name;
        int error = 0; // 0 when deleted; else as DeleteDriveFile gives it
    };

    DriveWriter() = default;
    // Stops and awaits the thread if its owner has not.
    ~DriveWriter() override;

    // Hands a write to the thread (WriteDriveFile). One at a time: false while the last one is not taken.
    bool Write(std::string folder, std::string name, std::vector<std::string> pieces);
    // How the write ended, once it has.
    std::optional<DriveWriteResult> TakeWritten();
    // Hands a deletion to the thread (DeleteDriveFile), behind the jobs before it.
    void Delete(std::string folder, std::string name);
    std::vector<Deletion> TakeDeletions();
    // Hands the removal of Kalmo's temporary files left in folder to the thread (RemoveLeftoverTemporaries).
    void RemoveLeftovers(std::string folder);

    // Whether the thread has been waiting longer than limit for the drive to answer a call: a write of many
    // pieces answers after each one, so a long write that goes on is not taken for a drive that hangs.
    bool WaitingLongerThan(std::chrono::milliseconds limit) const;

protected:
    void Execute() override;

private:
    struct Job {
        enum class Kind { Write, Delete, RemoveLeftovers };
        Kind kind = Kind::Write;
        std::string folder;
        std::string name;
        std::vector<std::string> pieces;
    };

    void Run(Job& job);
    void Answered();

    std::mutex m_lock;
    std::deque<Job> m_jobs;
    bool m_writeInHand = false; // a write handed over whose result is not taken yet
    std::optional<DriveWriteResult> m_written;
    std::vector<Deletion> m_deletions;
    Event m_jobReady;
    // When the drive last answered a call of the job in hand, in the steady clock's ticks; 0 between jobs.
    std::atomic<std::int64_t> m_lastAnswer{0};
};

} // namespace kalmo
