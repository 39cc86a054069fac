/*
 * Runs a drive's file jobs on a worker thread. Writes, deletions and leftover removals are queued
 * under m_lock, and m_jobReady is signalled. Execute takes them one at a time in order, and Run
 * stores write results and deletion outcomes for TakeWritten and TakeDeletions. Only one write may
 * be handed in until its result is taken. m_lastAnswer is stamped whenever the drive answers and
 * cleared between jobs, which lets WaitingLongerThan tell a hang.
 */
#include "device/DriveWriter.h"

#include <utility>

namespace kalmo {
namespace {

std::int64_t Now() {
    return std::chrono::steady_clock::now().time_since_epoch().count();
}

} // namespace

DriveWriter::~DriveWriter() {
    // The body uses the members below; it must be over before they go, even if the owner forgot to wait.
    Terminate();
    WaitFor();
}

bool DriveWriter::Write(std::string folder, std::string name, std::vector<std::string> pieces) {
    std::lock_guard lock(m_lock);
    // A second write is refused until TakeWritten has taken the first one's result, so m_written
    // never has to hold two.
    if (m_writeInHand) {
        return false;
    }
    m_writeInHand = true;
    m_jobs.push_back({Job::Kind::Write, std::move(folder), std::move(name), std::move(pieces)});
    m_jobReady.Set();
    return true;
}

std::optional<DriveWriteResult> DriveWriter::TakeWritten() {
    std::lock_guard lock(m_lock);
    std::optional<DriveWriteResult> written = std::exchange(m_written, std::nullopt);
    if (written) {
        // This happens only when a result was there: a take that finds nothing leaves the write in
        // hand.
        m_writeInHand = false;
    }
    return written;
}

void DriveWriter::Delete(std::string folder, std::string name) {
    std::lock_guard lock(m_lock);
    m_jobs.push_back({Job::Kind::Delete, std::move(folder), std::move(name), {}});
    m_jobReady.Set();
}

void DriveWriter::RemoveLeftovers(std::string folder) {
    std::lock_guard lock(m_lock);
    m_jobs.push_back({Job::Kind::RemoveLeftovers, std::move(folder), {}, {}});
    m_jobReady.Set();
}

std::vector<DriveWriter::Deletion> DriveWriter::TakeDeletions() {
    std::lock_guard lock(m_lock);
    return std::exchange(m_deletions, {});
}

bool DriveWriter::WaitingLongerThan(std::chrono::milliseconds limit) const {
    const std::int64_t last = m_lastAnswer.load();
    // A value of 0 means no job is in hand, and that never counts as waiting. With a limit of 2 s
    // and a last answer 3 s ago, the result is true.
    return last != 0 && std::chrono::steady_clock::duration(Now() - last) >
                            std::chrono::duration_cast<std::chrono::steady_clock::duration>(limit);
}

void DriveWriter::Answered() {
    m_lastAnswer = Now();
}

void DriveWriter::Execute() {
    while (!Terminated()) {
        std::optional<Job> job;
        {
            std::lock_guard lock(m_lock);
            if (m_jobs.empty()) {
                // The reset happens under the lock, and a job pushed after it sets the event
                // again, so no job is missed.
                m_jobReady.Reset();
            } else {
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
        }
        if (job) {
            Run(*job);
        } else if (WaitForSignal(m_jobReady.Handle(), StopEvent(), std::chrono::milliseconds(-1)) ==
                   WaitResult::Stopped) {
            return;
        }
    }
}

void DriveWriter::Run(Job& job) {
    // The stamp is taken before the first call on the drive, so the wait is measured from the
    // job's start.
    Answered();
    switch (job.kind) {
    case Job::Kind::Write: {
        const DriveWriteResult result =
            WriteDriveFile(job.folder, job.name, job.pieces, [this] { Answered(); });
        // The pieces may be large: they go before the result is handed on.
        job.pieces = {};
        std::lock_guard lock(m_lock);
        m_written = result;
        break;
    }
    case Job::Kind::Delete: {
        const int error = DeleteDriveFile(job.folder, job.name);
        std::lock_guard lock(m_lock);
        m_deletions.push_back({std::move(job.folder), std::move(job.name), error});
        break;
    }
    case Job::Kind::RemoveLeftovers:
        RemoveLeftoverTemporaries(job.folder);
        break;
    }
    // This is cleared after each job, so idle time between jobs is never taken for a hang.
    m_lastAnswer = 0;
}

} // namespace kalmo
