#include "delivery/DriveLink.h"

#include "device/DriveWriter.h"
#include "device/TDriveMonitor.h"
#include "platform/FileSystem.h"
#include "platform/SystemError.h"

namespace kalmo {

DriveLink::DriveLink()
    : m_monitor(std::make_unique<TDriveMonitor>()), m_writer(std::make_unique<DriveWriter>()) {}

DriveLink::~DriveLink() = default;

void DriveLink::Start() {
    m_monitor->Start();
    m_writer->Start();
}

// Both threads are asked to end at once; one that is stuck in a call on the drive after the limit is left to
// itself, so that the program ends all the same.
void DriveLink::Stop() {
    m_monitor->Terminate();
    m_writer->Terminate();
    const auto deadline = std::chrono::steady_clock::now() + StopLimit;
    const auto left = [deadline] {
        return std::max(std::chrono::milliseconds(0), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                          deadline - std::chrono::steady_clock::now()));
    };
    if (!m_monitor->WaitFor(left())) {
        WorkerThread::Abandon(std::move(m_monitor));
    }
    if (!m_writer->WaitFor(left())) {
        WorkerThread::Abandon(std::move(m_writer));
    }
}

DeviceLink::News DriveLink::TakeNews() {
    News news;
    // A navigator found again may hold temporary files of a write cut short when it was pulled: they are
    // cleared before anything is written there again.
    if (const std::uint64_t attachments = m_monitor->Attachments(); attachments != m_cleared) {
        if (const NavigatorFolder navigator = m_monitor->Navigator(); !navigator.path.empty()) {
            m_cleared = attachments;
            m_writer->RemoveLeftovers(navigator.path);
        }
    }
    for (DriveWriter::Deletion& deletion : m_writer->TakeDeletions()) {
        if (deletion.error == 0) {
            // Gone from the monitor's names at once, so that the list built next does not show it again
            // before the monitor's next pass.
            m_monitor->DeviceFiles().DeleteIfPresent(deletion.name);
            m_monitor->DeviceFilesChanged = true;
            news.deleted = true;
        } else {
            news.messages.push_back(
                CannotDeleteMessage(PathOf(deletion.folder, deletion.name), SystemErrorText(deletion.error)));
            // The window took the entry from its list when it handed the deletion over: it comes back.
            m_monitor->DeviceFilesChanged = true;
        }
    }
    return news;
}

bool DriveLink::Connected() const {
    return m_monitor->Connected() && !m_monitor->ListingLongerThan(AnswerLimit) &&
           !m_writer->WaitingLongerThan(AnswerLimit);
}

DeviceFolder DriveLink::Folder() const {
    // Folder and format of one navigator: the monitor may take another one at any moment.
    const NavigatorFolder navigator = m_monitor->Navigator();
    return {navigator.path, navigator.format};
}

// The monitor lists only the files of the navigator's format.
std::vector<std::string> DriveLink::Files() {
    return m_monitor->DeviceFiles().Lines();
}

bool DriveLink::TakeFilesChanged() {
    return m_monitor->DeviceFilesChanged.exchange(false);
}

void DriveLink::AskForFiles() {
    m_monitor->DeviceFilesChanged = true;
}

std::uint64_t DriveLink::AttachedPasses() const {
    return m_monitor->AttachedPasses();
}

std::uint64_t DriveLink::Attachments() const {
    return m_monitor->Attachments();
}

std::string DriveLink::PathOf(const std::string& folder, const std::string& name) const {
    return JoinPath(folder, name);
}

bool DriveLink::Accepts(const std::string& folder, const std::string& name) const {
    return DriveAcceptsFile(folder, name);
}

// The monitor lists the new file at its next pass, as the handheld's does; asking it to look at once would
// have it read the drive just when the user may eject it after seeing the route arrive.
void DriveLink::BeginWrite(const std::string& folder, const std::string& name,
                           std::vector<std::string> pieces) {
    m_writer->Write(folder, name, std::move(pieces));
}

std::optional<DeviceLink::WriteResult> DriveLink::TakeWriteResult() {
    const std::optional<DriveWriteResult> result = m_writer->TakeWritten();
    if (!result) {
        return std::nullopt;
    }
    if (result->Written()) {
        return WriteResult{};
    }
    return WriteResult{result->status == DriveWriteResult::Status::NameRefused
                           ? WriteResult::Status::NameRefused
                           : WriteResult::Status::Failed,
                       DriveWriteFailureText(*result)};
}

DeviceLink::DeleteResult DriveLink::Delete(const std::string& folder, const std::string& name) {
    m_writer->Delete(folder, name);
    return {DeleteResult::Status::Pending, {}};
}

const DeviceLink::Words& DriveLink::Called() const {
    static constexpr Words Naming{"dem Navigationsgerät", "das Navigationsgerät", "das Navigationsgerät"};
    return Naming;
}

} // namespace kalmo
