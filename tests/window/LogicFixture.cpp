#include "tests/window/LogicFixture.h"

#include <algorithm>

namespace kalmo::test {

std::string Text(const std::filesystem::path& path) {
    return path.string();
}

LogicTest::LogicTest() {
    // The handheld counts as attached while this folder exists. DetachHandheld removes its whole
    // root.
    std::filesystem::create_directories(DeviceFolder());
    m_standin.SetDeviceRoot(m_handheld.Path());
    m_standin.SetConnectDelay(1);
    m_standin.SetFaults("");
}

LogicTest::~LogicTest() {
    // CloseWindow has already reset m_logic, so this only destroys a logic that a test left open.
    if (m_logic) {
        m_logic->FormDestroy();
    }
    m_logic.reset();
    m_standin.SetFaults("");
}

void LogicTest::Create() {
    m_settings = std::make_unique<IniFileStorage>(Text(m_settingsFolder.Path()));
    m_logic = std::make_unique<FormLogic>(m_face, *m_settings);
}

void LogicTest::ShowWindow() {
    // The file must be written before Create, which reads the settings folder's Kalmo.ini.
    WriteFile(IniPath(), "[Mainform]\r\nCB_DaveruroroPfad_Text=" + Text(RouteFolder()) + "\r\n");
    Create();
    m_logic->Show();
    // Changes are queued once the watcher has opened its folder.
    ASSERT_TRUE(WaitUntil([this] { return Watcher().Watching(); }));
}

void LogicTest::CloseWindow() {
    m_logic->CloseQuery();
    m_logic->FormDestroy();
    m_logic.reset();
    // The settings are written only after the logic is destroyed and gone.
    EXPECT_TRUE(m_settings->Write()) << m_settings->WriteError();
}

std::filesystem::path LogicTest::DeviceFolder() const {
    return m_handheld.Path() / "SD CARD" / "ITN";
}

void LogicTest::DetachHandheld() {
    std::filesystem::remove_all(m_handheld.Path());
}

void LogicTest::QueueRoute(const std::string& name, const std::string& content) {
    QueueRouteFile(Watcher(), RouteFolder(), name, content);
}

int LogicTest::QueuedCount() {
    const auto queue = Watcher().RouteQueue();
    // With no queue yet, the count is 0.
    return queue ? queue->Count() : 0;
}

bool LogicTest::WaitForConnection() {
    // The monitor reports the device path with backslashes.
    return WaitUntil([this] { return Monitor().Connected() && Monitor().DevicePath() == "\\SD CARD\\ITN"; });
}

bool LogicTest::WaitForDeviceFiles(const Names& names) {
    return WaitUntil([&] {
        const Names listed = Monitor().DeviceFiles().Lines();
        // An empty names list is true at the first poll, because all_of over nothing holds. Names
        // must match the listing exactly.
        return std::all_of(names.begin(), names.end(), [&](const std::string& name) {
            return std::find(listed.begin(), listed.end(), name) != listed.end();
        });
    });
}

} // namespace kalmo::test
