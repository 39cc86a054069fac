#include "tests/window/qt/QtFixture.h"

#include "delivery/HandheldLink.h"
#include "delivery/RouteDelivery.h"
#include "device/TPDAConnectThread.h"
#include "intake/TFileChangeThread.h"
#include "tests/support/DeliveryAccess.h"

#include <QCoreApplication>
#include <QTimer>
#include <fstream>
#include <iterator>
#include <thread>

namespace kalmo::test {

bool WaitUntilShown(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is checked before the deadline, so one that holds at the deadline still
    // counts.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        // Events are processed on each pass, because the window's updates arrive through Qt's
        // event loop; the short sleep keeps the loop from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

void WriteFile(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Entries(const QListWidget* box) {
    std::vector<std::string> entries;
    for (int i = 0; i < box->count(); ++i) {
        const QListWidgetItem* item = box->item(i);
        // A ticked "a.txt" gives "[x] a.txt"; an unticked one gives just "a.txt".
        entries.push_back((item->checkState() == Qt::Checked ? "[x] " : "") + item->text().toStdString());
    }
    return entries;
}

void Tick(QListWidget* box, int index) {
    box->item(index)->setCheckState(Qt::Checked);
}

QtWindowTest::QtWindowTest() {
    std::filesystem::create_directories(DeviceFolder());
    m_standin.SetDeviceRoot(m_handheld.Path());
    m_standin.SetConnectDelay(1);
    m_standin.SetFaults("");
}

QtWindowTest::~QtWindowTest() {
    m_form.reset();
    m_standin.SetFaults("");
}

void QtWindowTest::Create() {
    m_settings = std::make_unique<IniFileStorage>(m_settingsFolder.Path().string());
    m_form = std::make_unique<TForm1>(*m_settings);
}

void QtWindowTest::ShowWindow() {
    // The file is written before Create, so the new window reads this folder.
    WriteFile(IniPath(), "[Mainform]\r\nCB_DaveruroroPfad_Text=" + RouteFolder().string() + "\r\n");
    Create();
    m_form->show();
    m_form->Ti_Auswertung->stop();
    ASSERT_TRUE(WaitUntilShown([this] { return m_form->Logic().Delivery()->Watcher().Watching(); }));
}

void QtWindowTest::CloseWindow() {
    m_form->close();
    // The window goes before Write, so the file holds the settings as they stand once it has
    // closed.
    m_form.reset();
    EXPECT_TRUE(m_settings->Write()) << m_settings->WriteError();
}

bool QtWindowTest::WaitForConnection() {
    return WaitUntilShown([this] {
        const TPDAConnectThread& monitor = DeviceOf<HandheldLink>(*m_form->Logic().Delivery()).Monitor();
        // Being connected is not enough; the monitor must also report the handheld's route folder.
        return monitor.Connected() && monitor.DevicePath() == "\\SD CARD\\ITN";
    });
}

} // namespace kalmo::test
