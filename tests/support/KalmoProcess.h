#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kalmo::test {

using namespace std::chrono_literals;

// A route list with two way points, and the itinerary made of it.
extern const std::string Route;
extern const std::string Itinerary;

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& content);
// Polls the condition until it holds or the time is up; whether it held at the end.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout);
// Runs xdotool with the arguments on the X server of the environment (DISPLAY); its standard output without
// the closing line break.
std::string Xdotool(const std::string& arguments);

// Kalmo as a user has it: a copy of the program with RAPI.DLL beside it, started from a temporary folder of
// its own, so that its route folder is "Eigene Dateien" there and its settings file lands beside the copy.
// The stand-in handheld's storage is the folder "PocketPC" there. The folder and everything in it go at the
// end, and a program still running is killed.
class KalmoProcess {
public:
    KalmoProcess();
    ~KalmoProcess();
    KalmoProcess(const KalmoProcess&) = delete;
    KalmoProcess& operator=(const KalmoProcess&) = delete;

    const std::filesystem::path& Folder() const { return m_folder; }
    std::filesystem::path RouteFolder() const { return m_folder / "Eigene Dateien"; }
    std::filesystem::path DeviceRoot() const { return m_folder / "PocketPC"; }
    std::filesystem::path SdCard() const { return DeviceRoot() / "SD CARD" / "ITN"; }
    std::filesystem::path CfCard() const { return DeviceRoot() / "CF CARD" / "ITN"; }
    std::filesystem::path SettingsFile() const { return programFolder / "Kalmo.ini"; }
    // What the program wrote to its standard error, in all its runs.
    std::string ErrorOutput() const { return ReadFile(m_folder / "stderr.txt"); }

    // Where the copy of the program lies (the temporary folder unless changed before the start; another
    // KalmoProcess's folder starts a second Kalmo from the same copy), whether RAPI.DLL lies beside it, the
    // stand-in's fault list, and the command line it gets.
    std::filesystem::path programFolder;
    bool withLibrary = true;
    std::string faults;
    std::vector<std::string> arguments;
    // RAPI.DLL tells every call on the program's standard error.
    bool traceLibrary = false;
    // The window on the X server of the environment (DISPLAY) instead of offscreen.
    bool onScreen = false;

    // Copies the program and starts it; waits until it watches `watched` unless that is empty.
    void Start(const std::filesystem::path& watched);
    void Start() { Start(RouteFolder()); }

    pid_t Pid() const { return m_pid; }
    bool Running() const;
    // Whether the process has an inotify watch on the folder: from then on the program notices what is
    // written there.
    bool Watching(const std::filesystem::path& folder) const;
    // The process's peak resident memory so far, in bytes (VmHWM).
    long PeakMemory() const;

    // Sends the signal and waits a bounded time for the end; the wait status, or -1 when it did not end.
    int Stop(int signal);
    // The wait status once the program has ended by itself within the time, or -1.
    int WaitForExit(std::chrono::milliseconds timeout);

private:
    std::filesystem::path m_folder;
    pid_t m_pid = -1;
};

} // namespace kalmo::test
