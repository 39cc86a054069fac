#include "platform/FileIo.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalmo {

namespace {

int OpenRetried(const std::string& path, int flags) {
    for (;;) {
        const int fd = ::open(path.c_str(), flags);
        if (fd >= 0 || errno != EINTR) {
            return fd;
        }
    }
}

} // namespace

int OpenForReading(const std::string& path) {
    return OpenRetried(path, O_RDONLY | O_CLOEXEC);
}

// O_NONBLOCK changes nothing for the reads of a regular file; it only keeps the open from waiting for another
// program's lease to be broken.
int OpenRegularFileForReading(const std::string& path) {
    return OpenRetried(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

int OpenAnonymousTemporaryFile() {
    const char* folder = std::getenv("TMPDIR");
    const std::string base = folder != nullptr && folder[0] == '/' ? folder : "/tmp";
    const int fd = ::open(base.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) {
        return fd;
    }
    // A file system without unnamed files: one made under a unique name, which goes at once.
    std::string path = base + "/kalmo-XXXXXX";
    const int named = ::mkostemp(path.data(), O_CLOEXEC);
    if (named >= 0) {
        ::unlink(path.c_str());
    }
    return named;
}

bool CloseFile(int fd) {
    // Never tried again: Linux releases the descriptor even when close() fails, and a second close could
    // close another thread's new descriptor of that number.
    return ::close(fd) == 0;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

ssize_t ReadSome(int fd, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t count = ::read(fd, buffer, size);
        if (count >= 0 || errno != EINTR) {
            return count;
        }
    }
}

std::int64_t RegularFileOffset(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        return -1;
    }
    return ::lseek(fd, 0, SEEK_CUR);
}

bool SeekTo(int fd, std::int64_t offset) {
    return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) == offset;
}

} // namespace kalmo
