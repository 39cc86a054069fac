#pragma once

#include "window/UDaveruroro.h"

#include <QListWidget>
#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace kalmo::test {

using namespace std::chrono_literals;

// A folder of its own for one test, removed with everything in it afterwards.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Handles the window's events until condition holds or the time is up; returns whether it holds.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 10s);

void WriteFile(const std::filesystem::path& path, const std::string& content);
std::string ReadFile(const std::filesystem::path& path);

// The entries of a check list box, with "[x] " before each ticked one.
std::vector<std::string> Entries(const QListWidget* box);
void Tick(QListWidget* box, int index);

// A main window on a route folder of its own, with the stand-in handheld's storage in a folder of its own:
// the handheld counts as attached while that folder exists, and its itinerary folder is "SD CARD/ITN" below
// it. The window's own timer is stopped once shown, so that a test decides when a tick runs.
class WindowTest : public testing::Test {
protected:
    WindowTest();
    ~WindowTest() override;

    // Creates the window on the route folder and shows it: the workers start.
    void ShowWindow();
    void CloseWindow();
    TForm1& Form() { return *m_form; }
    void RunTick() { m_form->Ti_AuswertungTimer(); }

    const std::filesystem::path& RouteFolder() const { return m_routes.Path(); }
    std::filesystem::path DeviceFolder() const;
    void DetachHandheld();

    // Writes a route list into the route folder and waits until the watcher has queued it.
    void QueueRoute(const std::string& name, const std::string& content);
    int QueuedCount();
    bool WaitForConnection();
    // Waits until the monitor has listed every name in the device folder.
    bool WaitForDeviceFiles(const std::vector<std::string>& names);

    TempFolder m_routes{"kalmo-routes"};
    TempFolder m_handheld{"kalmo-handheld"};
    // The window's settings file, so that no test starts with what another one stored.
    TempFolder m_settings{"kalmo-settings"};
    std::unique_ptr<TForm1> m_form;
};

// Lines of a route list with two way points, and the itinerary made of them.
extern const std::string TwoWayPoints;
extern const std::string TwoWayPointsItinerary;

} // namespace kalmo::test
