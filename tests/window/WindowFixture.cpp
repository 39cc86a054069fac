#include "tests/window/WindowFixture.h"

#include "tests/window/StandinControl.h"
#include "window/DirectoryEdit.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace kalmo::test {

const std::string TwoWayPoints = "Start bei Abzweig (840305,4812345) Ulm.\r\n"
                                 "rechts abbiegen bei Kreuzung (840400,4812400) Nord.\r\n"
                                 "Ziel bei Rathaus (1053420,4822000) Augsburg.\r\n";
const std::string TwoWayPointsItinerary = "867514|4820958|Ulm|0|\r\n1089500|4836667|Augsburg|2|\r\n";

TempFolder::TempFolder(const std::string& prefix) {
    // mkdtemp replaces the trailing XXXXXX in place, which is why the pattern is passed as a
    // writable buffer.
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed for " + pattern);
    }
    m_path = pattern;
}

TempFolder::~TempFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        // The condition is checked before the deadline, so one that already holds returns true
        // even with no time left. Each round handles events for up to 5 ms, then sleeps 5 ms.
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

void WriteFile(const std::filesystem::path& path, const std::string& content) {
    // Binary mode writes the content byte for byte, so the "\r\n" line ends in the tests reach the
    // file as given.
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
        entries.push_back((item->checkState() == Qt::Checked ? "[x] " : "") + item->text().toStdString());
    }
    return entries;
}

void Tick(QListWidget* box, int index) {
    box->item(index)->setCheckState(Qt::Checked);
}

WindowTest::WindowTest() {
    std::filesystem::create_directories(DeviceFolder());
    Standin::SetDeviceRoot(m_handheld.Path().string());
    Standin::SetConnectDelay(1);
    Standin::SetFaults("");
}

WindowTest::~WindowTest() {
    // Closes the window first, then clears the fault list so the next test starts without faults.
    CloseWindow();
    Standin::SetFaults("");
}

void WindowTest::ShowWindow() {
    m_form = std::make_unique<TForm1>(m_settings.Path().string());
    m_form->CB_DaveruroroPfad->setText(QString::fromStdString(RouteFolder().string()));
    m_form->show();
    // Stopped right after show, so only RunTick drives the evaluation.
    m_form->Ti_Auswertung->stop();
    // Changes are queued once the watcher has opened its folder.
    ASSERT_TRUE(WaitUntil([this] { return m_form->FFileThread->Watching(); }));
}

void WindowTest::CloseWindow() {
    m_form.reset();
}

std::filesystem::path WindowTest::DeviceFolder() const {
    return m_handheld.Path() / "SD CARD" / "ITN";
}

void WindowTest::DetachHandheld() {
    std::filesystem::remove_all(m_handheld.Path());
}

void WindowTest::QueueRoute(const std::string& name, const std::string& content) {
    // The count is taken before the write, so the wait needs an increase rather than any queued
    // route.
    const int before = QueuedCount();
    WriteFile(RouteFolder() / name, content);
    ASSERT_TRUE(WaitUntil([&] { return QueuedCount() > before; })) << name << " was not queued";
}

int WindowTest::QueuedCount() {
    const auto queue = m_form->FFileThread->RouteQueue();
    // No queue yet counts as 0.
    return queue ? queue->Count() : 0;
}

bool WindowTest::WaitForConnection() {
    return WaitUntil([this] {
        return m_form->FPDAThread->Connected() && m_form->FPDAThread->DevicePath() == "\\SD CARD\\ITN";
    });
}

bool WindowTest::WaitForDeviceFiles(const std::vector<std::string>& names) {
    return WaitUntil([&] {
        const std::vector<std::string> listed = m_form->FPDAThread->DeviceFiles().Lines();
        // With no names, all_of is true at once, so the wait returns at once.
        return std::all_of(names.begin(), names.end(), [&](const std::string& name) {
            return std::find(listed.begin(), listed.end(), name) != listed.end();
        });
    });
}

} // namespace kalmo::test
