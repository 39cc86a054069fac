#include "platform/FileSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalmo {

int CreateTemporaryBeside(const std::string& finalPath, std::string& tempPath) {
    tempPath = finalPath + ".XXXXXX";
    const int fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
    if (fd < 0) {
        tempPath.clear();
        return -1;
    }
    // mkostemp makes the file for its owner alone; an itinerary is an ordinary file, made as the user's umask
    // says. The umask can only be read by setting it; that happens once, before any other thread makes files.
    static const mode_t mode = [] {
        const mode_t mask = ::umask(022);
        ::umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    ::fchmod(fd, mode);
    return fd;
}

bool FlushToDisk(int fd) {
    return ::fsync(fd) == 0;
}

bool RenameOver(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool RemoveFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

void UseBinaryMode(int) {}

} // namespace kalmo
