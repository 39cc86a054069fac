/*
 * Runs the Kalmo program as a child process in a temporary folder of its own and observes it
 * through /proc: whether it still lives, whether it holds an inotify watch on a folder, and its
 * memory peak. The constructor lays out the folder, Start copies the program (and RAPI.DLL) and
 * forks it with an environment built from the public fields, and Stop or WaitForExit collects its
 * exit status. Once reaped, the pid is cleared, so that the destructor only kills a child that is
 * still unreaped before it deletes the folder.
 */
#include "tests/support/KalmoProcess.h"

#include "tests/support/ProcessMemory.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kalmo::test {

namespace fs = std::filesystem;

const std::string Route =
    "Start bei Abzweig (840305,4812345) Ulm.\r\nZiel bei Rathaus (1053420,4822000) Augsburg.\r\n";
const std::string Itinerary = "867514|4820958|Ulm|0|\r\n1089500|4836667|Augsburg|2|\r\n";

// A missing or unreadable file gives an empty string, since the failed stream ends the iterator
// range at once.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// Polls every 20 ms; after the deadline the condition is checked once more, so a condition that
// turns true during the last sleep still counts.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return condition();
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

std::string Xdotool(const std::string& arguments) {
    std::string output;
    // Standard error is discarded by the shell; if popen fails the result is an empty string.
    if (FILE* pipe = ::popen(("xdotool " + arguments + " 2>/dev/null").c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            output += buffer;
        }
        ::pclose(pipe);
    }
    // Every trailing newline is removed, so output of "123\n\n" becomes "123".
    while (!output.empty() && output.back() == '\n') {
        output.pop_back();
    }
    return output;
}

KalmoProcess::KalmoProcess() {
    std::string pattern = (fs::temp_directory_path() / "kalmo-run-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer itself, which is why the mutable data() of the
    // string is passed.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp");
    }
    m_folder = pattern;
    programFolder = m_folder;
    fs::create_directories(RouteFolder());
    fs::create_directories(DeviceRoot());
    fs::create_directory(m_folder / "runtime");
    // The folder becomes the child's XDG_RUNTIME_DIR and gets owner-only rights.
    fs::permissions(m_folder / "runtime", fs::perms::owner_all, fs::perm_options::replace);
}

KalmoProcess::~KalmoProcess() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    std::error_code error;
    // Owner rights are added back to the top folder first, so remove_all can still delete inside
    // it if a test took them away; all errors are ignored.
    fs::permissions(m_folder, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(m_folder, error);
}

void KalmoProcess::Start(const fs::path& watched) {
    fs::create_directories(programFolder);
    // A copy made before is kept: another Kalmo may be running from it.
    fs::copy_file(KALMO_PROGRAM, programFolder / "Kalmo", fs::copy_options::update_existing);
    if (withLibrary) {
        fs::copy_file(KALMO_RAPI, programFolder / "RAPI.DLL", fs::copy_options::update_existing);
    }
    std::vector<std::string> command = {"Kalmo"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const std::string program = (programFolder / "Kalmo").string();
    const std::string errors = (m_folder / "stderr.txt").string();
    const std::string runtime = (m_folder / "runtime").string();
    const std::string deviceRoot = DeviceRoot().string();
    std::vector<char*> argv;
    // The argv pointers refer into command, which lives until after execv in the child.
    for (std::string& argument : command) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    m_pid = ::fork();
    if (m_pid < 0) {
        throw std::runtime_error("fork");
    }
    if (m_pid == 0) {
        // Appending keeps the standard error of every run in one file; a setup failure ends the
        // child with 126, a failed exec with 127.
        const int errorFile = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (::chdir(m_folder.c_str()) != 0 || errorFile < 0 || ::dup2(errorFile, STDERR_FILENO) < 0) {
            ::_exit(126);
        }
        ::setenv("QT_QPA_PLATFORM", onScreen ? "xcb" : "offscreen", 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("RAPI_DEVICE_ROOT", deviceRoot.c_str(), 1);
        ::unsetenv("RAPI_CONNECT_DELAY_MS");
        if (traceLibrary) {
            ::setenv("RAPI_DEBUG", "1", 1);
        } else {
            ::unsetenv("RAPI_DEBUG");
        }
        if (faults.empty()) {
            ::unsetenv("RAPI_FAULTS");
        } else {
            ::setenv("RAPI_FAULTS", faults.c_str(), 1);
        }
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    // With a watched folder, Start returns only once the program is watching it, or throws after
    // 20 s with what the program wrote to standard error.
    if (!watched.empty() && !WaitFor([&] { return Watching(watched); }, 20s)) {
        throw std::runtime_error("Kalmo does not watch " + watched.string() +
                                 "; standard error: " + ErrorOutput());
    }
}

bool KalmoProcess::Running() const {
    if (m_pid <= 0 || ::kill(m_pid, 0) != 0) {
        return false;
    }
    std::ifstream in("/proc/" + std::to_string(m_pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name may hold blanks: the state is the field after its closing bracket.
    const auto bracket = stat.rfind(')');
    // For "1234 (Kalmo) S ...", rfind finds the closing bracket and the state 'S' lies two
    // characters on; 'Z' is an ended but unreaped child, which kill still reaches.
    return bracket != std::string::npos && stat.size() >= bracket + 3 && stat[bracket + 2] != 'Z';
}

bool KalmoProcess::Watching(const fs::path& folder) const {
    struct stat info {};
    // Running() is required, so an ended program whose /proc entry still exists does not count as
    // watching.
    if (::stat(folder.c_str(), &info) != 0 || !Running()) {
        return false;
    }
    std::ostringstream inode;
    inode << "ino:" << std::hex << info.st_ino << " ";
    std::error_code error;
    const fs::path fdinfo = "/proc/" + std::to_string(m_pid) + "/fdinfo";
    for (fs::directory_iterator it(fdinfo, error), end; !error && it != end; it.increment(error)) {
        std::ifstream in(it->path());
        for (std::string line; std::getline(in, line);) {
            // The inode is written in hex and followed by a blank; the blank appended to the line
            // matches an ino field at the line's end.
            if (line.rfind("inotify wd:", 0) == 0 && (line + " ").find(inode.str()) != std::string::npos) {
                return true;
            }
        }
    }
    return false;
}

long KalmoProcess::PeakMemory() const {
    return test::PeakMemory(m_pid);
}

int KalmoProcess::WaitForExit(std::chrono::milliseconds timeout) {
    int status = -1;
    const bool ended = WaitFor(
        [&] {
            // The pid is cleared once reaped, so the destructor and Running do not act on a pid
            // the system may reuse.
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return true;
            }
            return false;
        },
        timeout);
    // The value is the raw wait status, to be read with WIFEXITED and the related macros.
    return ended ? status : -1;
}

int KalmoProcess::Stop(int signal) {
    // When the signal cannot be sent, Stop returns -1 without waiting.
    if (::kill(m_pid, signal) != 0) {
        return -1;
    }
    return WaitForExit(20s);
}

} // namespace kalmo::test
