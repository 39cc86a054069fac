/*
 * Builds FAT images with mkfs.vfat and serves them through a fusefat child process, so that tests
 * can plug in, pull out, hang and eject a drive. PrivateMounts must run first in main: it records
 * in g_privateMounts whether the process got a private mount namespace, and FatDrivesUnavailable
 * reports a missing one among its other checks. A FatDrive is then prepared (filled in a separate
 * namespace by a shell script), mounted, and ended through Pull, Eject or UnmountLazily, each of
 * which hands the fusefat child to EndProcess to be reaped. The destructor releases a hung
 * process, detaches the mount and deletes the image and its folder.
 */
#include "tests/support/FatDrive.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Passed to posix_spawn so that the spawned program inherits this process's environment.
extern char** environ;

namespace kalmo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Absolute paths: FatDrivesUnavailable checks exactly these, and Run and Mount start them
// directly, with no PATH search.
constexpr const char* Fusefat = "/usr/bin/fusefat";
constexpr const char* MkfsVfat = "/usr/sbin/mkfs.vfat";
constexpr const char* Unshare = "/usr/bin/unshare";

// Set only by PrivateMounts and read by FatDrivesUnavailable, so a namespace that could not be
// made private turns the drive tests off.
bool g_privateMounts = false;

// Runs a program with its output discarded and waits for it; its exit status, or -1.
int Run(const std::vector<std::string>& arguments) {
    // The pointers refer into the arguments' own strings, which outlive the spawn and the wait,
    // and the array ends with the null that posix_spawn needs.
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 1 and 2 are reopened on /dev/null in the child only; this process's own output
    // is untouched.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // A spawn failure counts as -1, the same as a program that died of a signal, so callers only
    // ever compare with 0.
    if (error != 0) {
        return -1;
    }
    int status = 0;
    // An interrupted wait is retried, so a signal arriving at the test program does not leave a
    // zombie behind or return a stale status.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// 0 when the path cannot be stat'ed; Mount compares this value before and after starting fusefat
// to see the mount appear.
dev_t DeviceOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_dev : 0;
}

} // namespace

bool PrivateMounts() {
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0) {
        return false;
    }
    // Without this the namespace still shares mounts with the one it came from, in both directions.
    g_privateMounts = ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return g_privateMounts;
}

std::string FatDrivesUnavailable() {
    if (::geteuid() != 0) {
        return "mounting FAT images through FUSE needs root";
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        return "there is no /dev/fuse";
    }
    for (const char* program : {Fusefat, MkfsVfat, Unshare}) {
        if (::access(program, X_OK) != 0) {
            return std::string(program) + " is missing (scripts/setup.sh installs it)";
        }
    }
    if (!g_privateMounts) {
        return "this test program has no mount namespace of its own";
    }
    return {};
}

FatDrive::FatDrive(fs::path mountPoint, unsigned kilobytes)
    : m_mountPoint(std::move(mountPoint)), m_image(m_mountPoint.string() + ".img") {
    fs::create_directories(m_mountPoint);
    // A leftover image from an earlier run is deleted, so that mkfs.vfat -C creates a fresh file
    // of the given size.
    fs::remove(m_image);
    // The label is no folder name a navigator has: fusefat would show it as a file in that folder's place.
    if (Run({MkfsVfat, "-C", "-n", "KALMOTEST", m_image.string(), std::to_string(kilobytes)}) != 0) {
        throw std::runtime_error("mkfs.vfat failed for " + m_image.string());
    }
}

FatDrive::~FatDrive() {
    // A stopped drive answers its waiting callers first, or they would wait for good.
    Answer();
    UnmountLazily();
    // The error_code overloads keep the destructor from throwing when the image or the folder is
    // already gone or not empty.
    std::error_code ignored;
    fs::remove(m_image, ignored);
    fs::remove(m_mountPoint, ignored);
}

std::string FatDrive::Path(const std::string& relative) const {
    // An empty relative path gives the mount point itself, because appending "" would add a
    // trailing separator.
    return relative.empty() ? m_mountPoint.string() : (m_mountPoint / relative).string();
}

void FatDrive::Prepare(const std::vector<std::string>& folders, const std::vector<std::string>& files,
                       const std::vector<std::pair<std::string, std::string>>& texts) {
    // fusefat in the foreground in the background, so that the script waits until it has written everything
    // and ended.
    std::vector<std::string> command = {Unshare,
                                        "-m",
                                        "--propagation",
                                        "private",
                                        "/bin/sh",
                                        "-c",
                                        R"(image=$1; point=$2; shift 2
           /usr/bin/fusefat -s -f -o rw+ "$image" "$point" & fuse=$!
           for i in $(seq 100); do mountpoint -q "$point" && break; sleep 0.05; done
           status=0
           while [ $# -gt 0 ]; do
               entry=$1; shift
               case $entry in
               d:*) mkdir -p "$point/${entry#d:}" || status=1 ;;
               f:*) printf '%s\r\n' "${entry#f:}" >"$point/${entry#f:}" || status=1 ;;
               t:*) printf '%s' "$1" >"$point/${entry#t:}" || status=1; shift ;;
               esac
           done
           umount "$point" || status=1
           wait $fuse
           exit $status)",
                                        "prepare",
                                        m_image.string(),
                                        m_mountPoint.string()};
    // Folders go first on the command line, so the script makes them before the files and texts
    // that may lie inside them.
    for (const std::string& folder : folders) {
        command.push_back("d:" + folder);
    }
    for (const std::string& file : files) {
        command.push_back("f:" + file);
    }
    for (const auto& [file, text] : texts) {
        // A text takes two arguments, "t:" plus its name and then the content, which the script
        // consumes with its extra shift.
        command.push_back("t:" + file);
        command.push_back(text);
    }
    // On failure ASSERT_EQ returns from Prepare and fails the test; Run has already discarded the
    // script's output.
    ASSERT_EQ(Run(command), 0) << "preparing " << m_image;
}

void FatDrive::Mount() {
    // A second Mount would start a second fusefat on the same mount point.
    ASSERT_FALSE(m_mounted);
    const dev_t before = DeviceOf(m_mountPoint);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The drive goes with this test program, should it end without its destructors.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The descriptor 3 onwards remain as inherited; only standard output and error are
        // silenced, and a failed exec ends the child with 127.
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 1);
        ::dup2(null, 2);
        // One thread: the tests look into the drive from another thread while it is written.
        const char* argv[] = {Fusefat, "-s", "-f", "-o", "rw+", m_image.c_str(), m_mountPoint.c_str(),
                              nullptr};
        ::execv(Fusefat, const_cast<char**>(argv));
        ::_exit(127);
    }
    m_fusefat = child;
    // Marked mounted before the wait, so that a failed assertion below still leaves the destructor
    // to detach and reap.
    m_mounted = true;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // A finished mount gives the mount point another st_dev; polling every 5 ms for 20 s stops
    // early when waitpid reports that fusefat has already exited.
    while (DeviceOf(m_mountPoint) == before) {
        int status = 0;
        ASSERT_EQ(::waitpid(m_fusefat, &status, WNOHANG), 0) << "fusefat ended before mounting " << m_image;
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "fusefat did not mount " << m_image;
        std::this_thread::sleep_for(5ms);
    }
}

void FatDrive::Pull() {
    if (m_fusefat > 0) {
        ::kill(m_fusefat, SIGKILL);
        EndProcess();
    }
}

void FatDrive::Hang() {
    // m_hung is set only when the stop was delivered, so Answer sends SIGCONT only to a process
    // that this object stopped.
    if (m_fusefat > 0 && ::kill(m_fusefat, SIGSTOP) == 0) {
        m_hung = true;
    }
}

void FatDrive::Answer() {
    if (m_hung && m_fusefat > 0) {
        ::kill(m_fusefat, SIGCONT);
    }
    m_hung = false;
}

int FatDrive::Eject() {
    // With no flags the unmount fails while the drive is in use, and the mount and the fusefat
    // process stay as they were.
    if (::umount2(m_mountPoint.c_str(), 0) != 0) {
        return errno;
    }
    m_mounted = false;
    // Once unmounted, fusefat ends by itself; EndProcess reaps it.
    EndProcess();
    return 0;
}

void FatDrive::UnmountLazily() {
    if (m_mounted) {
        ::umount2(m_mountPoint.c_str(), MNT_DETACH);
        m_mounted = false;
    }
    // Runs even when nothing is mounted, to reap a process left by Mount; after Pull m_fusefat is
    // already -1, and this call returns at once.
    EndProcess();
}

bool FatDrive::Watched(const std::string& relative) const {
    struct stat info {};
    if (::stat(Path(relative).c_str(), &info) != 0) {
        return false;
    }
    // The kernel names the watched folder by its inode and its file system's device, the latter in its own
    // encoding (major << 20 | minor).
    std::ostringstream wanted;
    // For example, major 0 and minor 42 give sdev 2a, and inode 0x1f2 gives " ino:1f2 sdev:2a ";
    // the blanks around the fields keep ino:1f2 from matching ino:1f23.
    wanted << std::hex << " ino:" << info.st_ino
           << " sdev:" << ((static_cast<unsigned long>(major(info.st_dev)) << 20) | minor(info.st_dev))
           << " ";
    std::error_code error;
    // The error_code form ends the scan instead of throwing when a descriptor closes while the
    // directory is read.
    for (fs::directory_iterator it("/proc/self/fdinfo", error), end; !error && it != end;
         it.increment(error)) {
        std::ifstream in(it->path());
        for (std::string line; std::getline(in, line);) {
            if (line.starts_with("inotify wd:") && line.find(wanted.str()) != std::string::npos) {
                return true;
            }
        }
    }
    return false;
}

void FatDrive::EndProcess() {
    if (m_fusefat <= 0) {
        return;
    }
    // Unmounted, fusefat ends by itself; a process that does not is ended.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    int status = 0;
    // Polls every 5 ms for up to 5 s, then kills the process and waits for it without WNOHANG so
    // that no zombie remains.
    while (::waitpid(m_fusefat, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(m_fusefat, SIGKILL);
            ::waitpid(m_fusefat, &status, 0);
            break;
        }
        std::this_thread::sleep_for(5ms);
    }
    // Reset in both paths, so later calls to Pull, Answer or EndProcess do nothing.
    m_fusefat = -1;
}

} // namespace kalmo::test
