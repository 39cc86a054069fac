#pragma once

#include "delivery/HandheldLink.h"
#include "delivery/RouteDelivery.h"
#include "device/TPDAConnectThread.h"
#include "intake/TFileChangeThread.h"
#include "settings/IniFileStorage.h"
#include "tests/support/DeliveryAccess.h"
#include "tests/support/FileContent.h"
#include "tests/support/RouteQueue.h"
#include "tests/support/RouteText.h"
#include "tests/support/Standin.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestWait.h"
#include "tests/window/RecordingFace.h"
#include "window/FormLogic.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace kalmo::test {

using FileList = FormFace::FileList;
using Names = std::vector<std::string>;

// The program's narrow text for a path.
std::string Text(const std::filesystem::path& path);

// The window's logic on a recording face, with the real workers: a route folder of its own, the stand-in
// handheld's storage in a folder of its own (attached while that folder exists, its itinerary folder
// "SD CARD/ITN" below it) and a settings folder of its own. Nothing ticks on its own: a test decides when a
// tick runs.
class LogicTest : public testing::Test {
protected:
    LogicTest();
    ~LogicTest() override;

    // Reads the settings folder's Kalmo.ini (none at first) and makes the logic: FormCreate.
    void Create();
    // Create, with the route folder stored in the settings file, then the first show: the workers start, and
    // the watcher watches the route folder.
    void ShowWindow();
    // The window goes as the program's end makes it go: closed, destroyed, the settings file written.
    void CloseWindow();

    FormLogic& Logic() { return *m_logic; }
    RouteDelivery& Delivery() { return *m_logic->Delivery(); }
    TPDAConnectThread& Monitor() { return DeviceOf<HandheldLink>(Delivery()).Monitor(); }
    TFileChangeThread& Watcher() { return Delivery().Watcher(); }
    void RunTick() { m_logic->Ti_AuswertungTimer(); }

    const std::filesystem::path& RouteFolder() const { return m_routes.Path(); }
    std::filesystem::path DeviceFolder() const;
    std::filesystem::path IniPath() const { return m_settingsFolder.Path() / "Kalmo.ini"; }
    void DetachHandheld();

    // Puts a route file into the route folder in one step and waits until the watcher has queued it.
    void QueueRoute(const std::string& name, const std::string& content);
    int QueuedCount();
    bool WaitForConnection();
    // Waits until the monitor has listed every name in the device folder.
    bool WaitForDeviceFiles(const Names& names);

    TempFolder m_routes{"kalmo-routes-"};
    TempFolder m_handheld{"kalmo-handheld-"};
    TempFolder m_settingsFolder{"kalmo-settings-"};
    Standin m_standin;
    RecordingFace m_face;
    std::unique_ptr<IniFileStorage> m_settings;
    std::unique_ptr<FormLogic> m_logic;
};

} // namespace kalmo::test
