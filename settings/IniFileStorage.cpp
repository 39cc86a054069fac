#include "settings/IniFileStorage.h"

#include "platform/FileIo.h"
#include "platform/SystemError.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kalmo {
namespace {

std::string ReadErrorMessage(const std::string& fileName, const std::string& reason) {
    return "Einstellungsdatei " + fileName + " kann nicht gelesen werden. " + reason +
           " — das Programm startet mit den vorgegebenen Werten, die Datei bleibt unverändert.";
}

std::string WriteErrorMessage(const std::string& fileName, int error) {
    return "Einstellungsdatei " + fileName + " kann nicht geschrieben werden. " + SystemErrorText(error) +
           " — die Einstellungen dieses Laufs gehen verloren, die bisherige Datei bleibt unverändert.";
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A settings file that is a symbolic link is written where the link points, as opening it for writing would;
// renaming over the link would replace the link itself.
std::string ResolveTarget(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
        return path;
    }
    std::array<char, PATH_MAX> resolved{};
    return ::realpath(path.c_str(), resolved.data()) != nullptr ? std::string(resolved.data()) : path;
}

// Creates the temporary file beside target with the default permissions (the umask applies), never through an
// existing name. Returns the descriptor, or -1 with errno set.
int CreateTemporary(const std::string& target, std::string& tempPath) {
    const std::string base = target + "." + std::to_string(::getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = base;
        if (attempt > 0) {
            tempPath += '-';
            tempPath += std::to_string(attempt);
        }
        tempPath += ".tmp";
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// Replaces target by bytes so that target is at every moment either the old file or the new one, whole.
// Returns 0 or the errno of the step that failed; on failure the temporary file is gone and target unchanged.
int ReplaceFile(const std::string& target, const std::string& bytes) {
    struct stat old {};
    const bool existed = ::stat(target.c_str(), &old) == 0;
    // A file the user made read-only stays as it is, as writing into it in place would fail.
    if (existed && ::access(target.c_str(), W_OK) != 0) {
        return errno;
    }
    std::string tempPath;
    int fd = CreateTemporary(target, tempPath);
    if (fd < 0) {
        return errno;
    }
    bool ok = (!existed || ::fchmod(fd, old.st_mode & 07777) == 0) && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    int error = ok ? 0 : errno;
    if (::close(std::exchange(fd, -1)) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(tempPath.c_str(), target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(tempPath.c_str());
        return error;
    }
    // The new name must reach the disk too. The file is already in place, so a folder that cannot be flushed
    // (some file systems refuse) costs only durability against a power cut, and is passed over.
    const int folder = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return 0;
}

} // namespace

std::pair<std::string, std::string> IniFileStorage::SplitPath(std::string_view path) {
    std::string section;
    std::string key;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('\\', start), path.size());
        const std::string_view piece = path.substr(start, end - start);
        start = end + 1;
        if (piece.empty()) {
            continue;
        }
        if (!key.empty()) {
            section += section.empty() ? "" : "\\";
            section += key;
        }
        key = piece;
    }
    return {section, key};
}

IniFileStorage::IniFileStorage(std::string folder) {
    m_fullFileName = std::move(folder);
    if (!m_fullFileName.ends_with('/')) {
        m_fullFileName += '/';
    }
    m_fullFileName += FileName;
    Read();
}

IniFileStorage::~IniFileStorage() {
    if (!m_written && !Write()) {
        WriteAll(STDERR_FILENO, "Kalmo: " + m_writeError + "\n");
    }
}

void IniFileStorage::Read() {
    // Non-blocking, so that a pipe in the file's place is refused instead of waited on.
    const int fd = ::open(m_fullFileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno != ENOENT) {
            m_readError = ReadErrorMessage(m_fullFileName, SystemErrorText(errno));
        }
        return;
    }
    struct stat info {};
    std::string bytes;
    std::string reason;
    if (::fstat(fd, &info) != 0) {
        reason = SystemErrorText(errno);
    } else if (S_ISDIR(info.st_mode)) {
        reason = SystemErrorText(EISDIR);
    } else if (!S_ISREG(info.st_mode)) {
        reason = "Keine gewöhnliche Datei";
    } else if (!ReadToEnd(fd, bytes)) {
        reason = SystemErrorText(errno);
    }
    ::close(fd);
    if (reason.empty()) {
        m_content = IniContent::Parse(bytes);
    } else {
        m_readError = ReadErrorMessage(m_fullFileName, reason);
    }
}

bool IniFileStorage::ValueExists(std::string_view path) const {
    const auto [section, key] = SplitPath(path);
    return m_content.Value(section, key).has_value();
}

std::string IniFileStorage::ReadString(std::string_view path, std::string_view defaultValue) const {
    const auto [section, key] = SplitPath(path);
    return std::string(m_content.Value(section, key).value_or(defaultValue));
}

void IniFileStorage::WriteString(std::string_view path, std::string_view value) {
    const auto [section, key] = SplitPath(path);
    m_content.SetValue(section, key, value);
}

bool IniFileStorage::Write() {
    if (m_written) {
        return m_writeError.empty();
    }
    m_written = true;
    if (!m_readError.empty()) {
        return true;
    }
    const int error = ReplaceFile(ResolveTarget(m_fullFileName), m_content.Serialize());
    if (error != 0) {
        m_writeError = WriteErrorMessage(m_fullFileName, error);
    }
    return error == 0;
}

} // namespace kalmo
