#pragma once

#include "settings/IniFileStorage.h"
#include "tests/support/Standin.h"
#include "tests/support/TempFolder.h"
#include "window/qt/UDaveruroro.h"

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

// Handles the window's events until condition holds or the time is up; returns whether it holds.
bool WaitUntilShown(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 10s);

void WriteFile(const std::filesystem::path& path, const std::string& content);
std::string ReadFile(const std::filesystem::path& path);

// The entries of a check list box, with "[x] " before each ticked one.
std::vector<std::string> Entries(const QListWidget* box);
void Tick(QListWidget* box, int index);

// The Qt window on a route folder of its own (stored in its settings file), with the stand-in handheld's
// storage in a folder of its own. The window's own timer is stopped once shown, so that a test decides when a
// tick runs.
class QtWindowTest : public testing::Test {
protected:
    QtWindowTest();
    ~QtWindowTest() override;

    // Makes the window on this test's settings folder, without showing it.
    void Create();
    // Stores the route folder, makes the window and shows it: the workers start.
    void ShowWindow();
    // Closes the window as the user does; the program ends and the settings file is written.
    void CloseWindow();
    TForm1& Form() { return *m_form; }
    void RunTick() { m_form->Logic().Ti_AuswertungTimer(); }

    const std::filesystem::path& RouteFolder() const { return m_routes.Path(); }
    std::filesystem::path DeviceFolder() const { return m_handheld.Path() / "SD CARD" / "ITN"; }
    std::filesystem::path IniPath() const { return m_settingsFolder.Path() / "Kalmo.ini"; }
    bool WaitForConnection();

    TempFolder m_routes{"kalmo-routes-"};
    TempFolder m_handheld{"kalmo-handheld-"};
    TempFolder m_settingsFolder{"kalmo-settings-"};
    Standin m_standin;
    std::unique_ptr<IniFileStorage> m_settings;
    std::unique_ptr<TForm1> m_form;
};

} // namespace kalmo::test
