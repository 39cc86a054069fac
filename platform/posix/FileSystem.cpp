#include "platform/FileSystem.h"

#include "platform/TemporaryFiles.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kalmo {

std::string AbsolutePath(const std::string& path) {
    if (path.empty() || path.front() == '/') {
        return path;
    }
    char* folder = ::getcwd(nullptr, 0);
    if (folder == nullptr) {
        return path;
    }
    std::string absolute = JoinPath(folder, path);
    std::free(folder);
    return absolute;
}

int CreateTemporaryBeside(const std::string& finalPath, std::string& tempPath) {
    constexpr std::string_view Pattern = "~kalmo-XXXXXX.tmp";
    tempPath.assign(finalPath, 0, BaseNameStart(finalPath));
    tempPath.append(Pattern);
    std::lock_guard lock(temporary::Lock());
    const int fd = ::mkostemps(tempPath.data(), 4, O_CLOEXEC);
    if (fd < 0) {
        tempPath.clear();
        return -1;
    }
    temporary::Add(tempPath);
    // mkostemps makes the file for its owner alone; an itinerary is an ordinary file, made as the user's
    // umask says. The umask can only be read by setting it; that happens once, before any other thread makes
    // files.
    static const mode_t mode = [] {
        const mode_t mask = ::umask(022);
        ::umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    ::fchmod(fd, mode);
    return fd;
}

void RemoveTemporaryFilesOnTermination() {
    static std::once_flag once;
    std::call_once(once, [] {
        sigset_t signals;
        sigemptyset(&signals);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction current {};
            if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
                sigaddset(&signals, signal);
            }
        }
        // Blocked here, so in every thread started later too: only the waiting thread below takes them, and
        // it may take the lock that making and renaming hold.
        ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
        std::thread([signals] {
            int signal = 0;
            while (::sigwait(&signals, &signal) != 0) {
            }
            temporary::Lock().lock(); // kept: nothing is made or renamed any more
            for (const std::string& path : temporary::All()) {
                ::unlink(path.c_str());
            }
            ::signal(signal, SIG_DFL);
            sigset_t only;
            sigemptyset(&only);
            sigaddset(&only, signal);
            ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
            ::raise(signal);
            std::_Exit(128 + signal);
        }).detach();
    });
}

bool FlushToDisk(int fd) {
    return ::fsync(fd) == 0;
}

bool RenameOver(const std::string& from, const std::string& to) {
    std::lock_guard lock(temporary::Lock());
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        return false;
    }
    temporary::Forget(from);
    return true;
}

bool RemoveFile(const std::string& path) {
    std::lock_guard lock(temporary::Lock());
    const bool removed = ::unlink(path.c_str()) == 0;
    if (removed || errno == ENOENT) {
        const int saved = errno;
        temporary::Forget(path);
        errno = saved;
    }
    return removed;
}

void UseBinaryMode(int) {}

} // namespace kalmo
