/*
 * Gathers route bytes in a 64 KiB buffer, then writes them to one descriptor or, when a folder is
 * given, to a new temporary file for each part. BeginPart opens and records a part's temporary.
 * EndPart drains the buffer, syncs the descriptor and closes it. Commit renames each temporary
 * onto the path that Paths gives it, and Discard removes whatever was not renamed. Fail records
 * the path to blame and returns false, so a failing step can end with return Fail().
 */
#include "tools/FileOutput.h"

#include "platform/FileIo.h"
#include "platform/FileSystem.h"

#include <cerrno>
#include <utility>

namespace kalmo {
namespace {

constexpr std::size_t BufferSize = 64 * 1024;

} // namespace

FileOutput::FileOutput(std::string folder, std::string stem, std::string extension)
    : m_folder(std::move(folder)), m_stem(std::move(stem)), m_extension(std::move(extension)) {}

std::vector<std::string> FileOutput::Paths() const {
    if (!ToFiles()) {
        return {};
    }
    // One part keeps the plain name: stem "tour" with ".itn" gives tour.itn, while three parts
    // give tour-1.itn, tour-2.itn and tour-3.itn.
    if (m_temporaries.size() == 1) {
        return {JoinPath(m_folder, m_stem + m_extension)};
    }
    std::vector<std::string> paths;
    for (std::size_t part = 1; part <= m_temporaries.size(); ++part) {
        paths.push_back(JoinPath(m_folder, m_stem + "-" + std::to_string(part) + m_extension));
    }
    return paths;
}

bool FileOutput::Fail() {
    if (ToFiles()) {
        // Paths allocates and may change errno, so the errno of the failing call is put back
        // afterwards.
        const int saved = errno;
        const std::vector<std::string> paths = Paths();
        m_failedPath = paths.empty() ? JoinPath(m_folder, m_stem + m_extension) : paths.back();
        errno = saved;
    }
    return false;
}

bool FileOutput::BeginPart() {
    if (!ToFiles()) {
        return true;
    }
    std::string temporary;
    m_fd = CreateTemporaryBeside(JoinPath(m_folder, m_stem + m_extension), temporary);
    if (m_fd < 0) {
        return Fail();
    }
    m_temporaries.push_back(std::move(temporary));
    return true;
}

bool FileOutput::Flush() {
    if (!m_buffer.empty() && !WriteAll(m_fd, m_buffer)) {
        return Fail();
    }
    m_buffer.clear();
    return true;
}

bool FileOutput::Write(std::string_view bytes) {
    if (m_buffer.size() + bytes.size() <= BufferSize) {
        m_buffer.append(bytes);
        return true;
    }
    if (!Flush()) {
        return false;
    }
    // The buffer is already flushed here. With 60 KiB gathered, a 10 KiB write flushes the 60 KiB
    // and becomes the new buffer, while a write of 64 KiB or more goes straight to the descriptor.
    if (bytes.size() >= BufferSize) {
        return WriteAll(m_fd, bytes) || Fail();
    }
    m_buffer.assign(bytes);
    return true;
}

bool FileOutput::EndPart() {
    if (!Flush()) {
        return false;
    }
    if (!ToFiles()) {
        return true;
    }
    const bool complete = FlushToDisk(m_fd);
    const int saved = errno;
    // m_fd is -1 before the close, so Discard never closes the descriptor a second time.
    const bool closed = CloseFile(std::exchange(m_fd, -1));
    if (!complete) {
        errno = saved;
    }
    return (complete && closed) || Fail();
}

bool FileOutput::Commit() {
    const std::vector<std::string> paths = Paths();
    for (std::size_t part = 0; part < paths.size(); ++part) {
        if (!RenameOver(m_temporaries[part], paths[part])) {
            m_failedPath = paths[part];
            return false;
        }
        // A part that is already renamed is cleared, so Discard leaves it in place if a later
        // rename fails.
        m_temporaries[part].clear();
    }
    m_temporaries.clear();
    return true;
}

void FileOutput::Discard() {
    const int saved = errno;
    m_buffer.clear();
    if (ToFiles()) {
        if (m_fd >= 0) {
            CloseFile(std::exchange(m_fd, -1));
        }
        for (const std::string& temporary : m_temporaries) {
            if (!temporary.empty()) {
                RemoveFile(temporary);
            }
        }
        m_temporaries.clear();
    }
    errno = saved;
}

} // namespace kalmo
