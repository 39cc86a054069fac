// The connection monitor: whole passes against the stand-in handheld.
#include "device/TPDAConnectThread.h"

#include "device/WriteDeviceFile.h"
#include "tests/device/CaseLabel.h"
#include "tests/device/DeviceTest.h"
#include "tests/support/TestWait.h"

#include <filesystem>
#include <memory>
#include <stdexcept>

namespace kalmo {
namespace {

using Names = std::vector<std::string>;
using test::WaitUntil;

constexpr const char* SdCard = "\\SD CARD\\ITN";
constexpr const char* CfCard = "\\CF CARD\\ITN";

// The merge fails on the first passes that reach it, as any error inside a pass would.
class FailingMergeMonitor : public TPDAConnectThread {
public:
    explicit FailingMergeMonitor(int failures) : m_failures(failures) {}
    std::atomic<int> failed{0};

    void UpdateDeviceFiles(const CE_FIND_DATA* findData, DWORD count) override {
        if (failed < m_failures) {
            ++failed;
            throw std::runtime_error("merge failed");
        }
        TPDAConnectThread::UpdateDeviceFiles(findData, count);
    }

private:
    const int m_failures;
};

class MonitorTest : public test::DeviceTest {
protected:
    ~MonitorTest() override { StopMonitor(); }

    void TearDown() override {
        StopMonitor();
        test::DeviceTest::TearDown();
    }

    template <typename Monitor = TPDAConnectThread, typename... Args> Monitor& StartMonitor(Args... args) {
        auto monitor = std::make_unique<Monitor>(args...);
        Monitor& started = *monitor;
        m_monitor = std::move(monitor);
        m_monitor->Start();
        return started;
    }

    void StopMonitor() {
        if (m_monitor) {
            m_monitor->Terminate();
            m_monitor->WaitFor();
        }
    }

    // Waits until `count` passes that began after this call have ended their connection.
    bool WaitForFreshPasses(unsigned count) {
        // The pass running now may have searched before the caller's change; the one after it has not.
        const unsigned target = m_standin.Calls("CeRapiUninit") + count + 1;
        return WaitUntil([&] { return m_standin.Calls("CeRapiUninit") >= target; });
    }

    bool WaitForCall(const char* entryPoint, unsigned count = 1) {
        return WaitUntil([&] { return m_standin.Calls(entryPoint) >= count; });
    }

    std::unique_ptr<TPDAConnectThread> m_monitor;
};

// Renames a folder of the device, the way a user unplugs a handheld. Windows refuses while a call of the
// stand-in holds a folder below it: then again after that call.
void RenameFolder(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code error;
    ASSERT_TRUE(WaitUntil([&] {
        std::filesystem::rename(from, to, error);
        return !error;
    })) << error.message();
}

// The calls of the first pass: everything before the second request.
std::string FirstPass(const std::string& trace) {
    const std::size_t second = trace.find("CeRapiInitEx", 1);
    return trace.substr(0, second);
}

struct CardCase {
    const char* label;
    Names folders;
    const char* devicePath;
    Names files;
};

void PrintTo(const CardCase& c, std::ostream* os) {
    *os << c.label;
}

class CardChoiceTest : public MonitorTest, public testing::WithParamInterface<CardCase> {};

TEST_P(CardChoiceTest, PrefersTheSdCard) {
    const CardCase& c = GetParam();
    for (const std::string& folder : c.folders) {
        m_device.MakeFolder(folder);
        m_device.WriteFile(folder + "/" + (folder[0] == 'S' ? "sd.itn" : "cf.itn"), "");
    }
    m_device.MakeFolder("SD CARD/ITN.leer"); // a neighbour that no search may take for the folder
    m_device.MakeFolder("CF CARD/ITN.leer");
    TPDAConnectThread& monitor = StartMonitor();
    // Connected comes before the merge within a pass: wait for the names.
    ASSERT_TRUE(WaitUntil([&] { return monitor.DeviceFiles().Count() > 0; }));
    EXPECT_TRUE(monitor.Connected());
    EXPECT_EQ(monitor.DevicePath(), c.devicePath);
    EXPECT_EQ(monitor.DeviceFiles().Lines(), c.files);
    EXPECT_TRUE(monitor.DeviceFilesChanged);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CardChoiceTest,
    testing::Values(CardCase{"BothCards", {"SD CARD/ITN", "CF CARD/ITN"}, SdCard, {"sd.itn"}},
                    CardCase{"OnlyCfCard", {"CF CARD/ITN"}, CfCard, {"cf.itn"}},
                    CardCase{"OnlySdCard", {"SD CARD/ITN"}, SdCard, {"sd.itn"}}),
    test::CaseLabel());

TEST_F(MonitorTest, EmptySdFolderCountsAsFound) {
    m_device.MakeFolder("SD CARD/ITN");
    m_device.MakeFolder("CF CARD/ITN");
    m_device.WriteFile("CF CARD/ITN/cf.itn", "");
    TPDAConnectThread& monitor = StartMonitor();
    ASSERT_TRUE(WaitUntil([&] { return monitor.Connected(); }));
    EXPECT_EQ(monitor.DevicePath(), SdCard);
    EXPECT_EQ(monitor.DeviceFiles().Count(), 0);
}

struct PassCase {
    const char* label;
    bool itineraryFolder;
    const char* faults;
    bool connected;
    std::string firstPass;
};

void PrintTo(const PassCase& c, std::ostream* os) {
    *os << c.label;
}

const std::string FourSearches = "CeFindAllFiles \\SD CARD\\ITN\\*.*\nCeFindAllFiles \\SD CARD\\ITN\\\n"
                                 "CeFindAllFiles \\CF CARD\\ITN\\*.*\nCeFindAllFiles \\CF CARD\\ITN\\\n";

class PassTest : public MonitorTest, public testing::WithParamInterface<PassCase> {};

// One pass for each outcome: its calls in order, what the monitor publishes, and that the connection is ended
// whenever a request was accepted.
TEST_P(PassTest, CallsAndOutcome) {
    const PassCase& c = GetParam();
    m_device.MakeFolder(c.itineraryFolder ? "SD CARD/ITN" : "SD CARD/Leer");
    m_device.WriteFile(c.itineraryFolder ? "SD CARD/ITN/a.itn" : "SD CARD/Leer/a.itn", "");
    ASSERT_TRUE(m_standin.SetFaults(c.faults));
    TPDAConnectThread& monitor = StartMonitor();

    ASSERT_TRUE(WaitForCall("CeRapiInitEx", 2)) << "the second pass begins";
    EXPECT_EQ(monitor.Connected(), c.connected);
    EXPECT_EQ(monitor.DevicePath(), c.connected ? SdCard : "");
    EXPECT_EQ(monitor.DeviceFiles().Lines(), c.connected ? Names{"a.itn"} : Names{});
    StopMonitor();

    EXPECT_EQ(FirstPass(m_standin.Trace()), c.firstPass);
    const unsigned requests = m_standin.Calls("CeRapiInitEx");
    const bool refused = std::string(c.faults) == "refuse";
    EXPECT_EQ(m_standin.Calls("CeRapiUninit"), refused ? 0 : requests);
    EXPECT_EQ(m_standin.Calls("RapiFreeBuffer") > 0, c.connected);
    // Each pass rests or waits: a loop that went on at once would have asked thousands of times by now.
    EXPECT_LE(requests, 5u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PassTest,
    testing::Values(
        PassCase{"FolderFound", true, "", true,
                 "CeRapiInitEx\nCeFindAllFiles \\SD CARD\\ITN\\*.*\nRapiFreeBuffer\nCeRapiUninit\n"},
        PassCase{"NoItineraryFolder", false, "", false, "CeRapiInitEx\n" + FourSearches + "CeRapiUninit\n"},
        PassCase{"RequestRefused", true, "refuse", false, "CeRapiInitEx\n"},
        PassCase{"EventNeverSignalled", true, "hang", false, "CeRapiInitEx\nCeRapiUninit\n"},
        PassCase{"ConnectionFailed", true, "connect-fail", false, "CeRapiInitEx\nCeRapiUninit\n"},
        PassCase{"DetachedAfterConnecting", true, "detach", false,
                 "CeRapiInitEx\n" + FourSearches + "CeRapiUninit\n"},
        PassCase{"SearchesFail", true, "find", false, "CeRapiInitEx\n" + FourSearches + "CeRapiUninit\n"}),
    test::CaseLabel());

TEST_F(MonitorTest, FollowsTheFilesOnTheHandheld) {
    m_device.MakeFolder("SD CARD/ITN");
    for (const char* name : {"a.itn", "b.itn", "c.itn", "d.itn", "e.itn"}) {
        m_device.WriteFile(std::string("SD CARD/ITN/") + name, "");
    }
    TPDAConnectThread& monitor = StartMonitor();
    const auto listed = [&](const Names& names) {
        return WaitUntil([&] { return monitor.DeviceFiles().Lines() == names; });
    };
    ASSERT_TRUE(listed({"a.itn", "b.itn", "c.itn", "d.itn", "e.itn"}));
    EXPECT_TRUE(monitor.DeviceFilesChanged);

    monitor.DeviceFilesChanged = false;
    ASSERT_TRUE(WaitForFreshPasses(1));
    EXPECT_FALSE(monitor.DeviceFilesChanged) << "nothing new";

    std::filesystem::remove(m_device.Root() / "SD CARD/ITN/c.itn");
    EXPECT_TRUE(listed({"a.itn", "b.itn", "d.itn", "e.itn"}));
    EXPECT_TRUE(monitor.DeviceFilesChanged);

    std::filesystem::rename(m_device.Root() / "SD CARD/ITN/b.itn", m_device.Root() / "SD CARD/ITN/x.itn");
    EXPECT_TRUE(listed({"a.itn", "d.itn", "e.itn", "x.itn"})) << "the old name goes a pass later";

    monitor.DeviceFilesChanged = false;
    std::filesystem::rename(m_device.Root() / "SD CARD/ITN/x.itn", m_device.Root() / "SD CARD/ITN/X.ITN");
    ASSERT_TRUE(WaitForFreshPasses(2));
    EXPECT_EQ(monitor.DeviceFiles().Lines(), (Names{"a.itn", "d.itn", "e.itn", "x.itn"}));
    EXPECT_FALSE(monitor.DeviceFilesChanged) << "a name in other letter case counts as listed";
}

TEST_F(MonitorTest, HandheldUnpluggedAndPluggedBack) {
    m_device.MakeFolder("SD CARD/ITN");
    m_device.WriteFile("SD CARD/ITN/a.itn", "");
    TPDAConnectThread& monitor = StartMonitor();
    ASSERT_TRUE(WaitUntil([&] { return monitor.DeviceFiles().Count() == 1; }));

    const auto away = m_device.Outside() / "away";
    RenameFolder(m_device.Root(), away);
    ASSERT_TRUE(WaitUntil([&] { return !monitor.Connected(); }));
    EXPECT_EQ(monitor.DevicePath(), "");
    EXPECT_EQ(monitor.DeviceFiles().Lines(), Names{"a.itn"}) << "kept while not connected";

    RenameFolder(away, m_device.Root());
    EXPECT_TRUE(WaitUntil([&] { return monitor.Connected(); }));
    EXPECT_EQ(monitor.DevicePath(), SdCard);
}

TEST_F(MonitorTest, ErrorInsideAPassEndsTheConnectionAndReleasesTheArray) {
    m_device.MakeFolder("SD CARD/ITN");
    m_device.WriteFile("SD CARD/ITN/a.itn", "");
    auto& monitor = StartMonitor<FailingMergeMonitor>(1);
    ASSERT_TRUE(WaitForCall("CeRapiUninit"));
    EXPECT_FALSE(monitor.Connected());
    EXPECT_EQ(monitor.DevicePath(), "");
    EXPECT_EQ(FirstPass(m_standin.Trace()),
              "CeRapiInitEx\nCeFindAllFiles \\SD CARD\\ITN\\*.*\nRapiFreeBuffer\nCeRapiUninit\n");

    // The next passes go on as usual.
    EXPECT_TRUE(WaitUntil([&] { return monitor.DeviceFiles().Lines() == Names{"a.itn"}; }));
    EXPECT_TRUE(monitor.Connected());
    StopMonitor();
    EXPECT_EQ(monitor.failed, 1);
    EXPECT_EQ(m_standin.Calls("CeRapiUninit"), m_standin.Calls("CeRapiInitEx"));
    EXPECT_EQ(monitor.FatalException(), nullptr) << "the error stayed inside its pass";
}

struct StopCase {
    const char* label;
    const char* faults;
    const char* waitFor; // the call after which the stop comes
    std::string trace;
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.label;
}

class StopTest : public MonitorTest, public testing::WithParamInterface<StopCase> {};

// A stop cuts the pass's wait short, and a pass that made a request still ends the connection.
TEST_P(StopTest, EndsThePassAndTheConnection) {
    const StopCase& c = GetParam();
    m_device.MakeFolder("SD CARD/ITN");
    ASSERT_TRUE(m_standin.SetFaults(c.faults));
    TPDAConnectThread& monitor = StartMonitor();
    ASSERT_TRUE(WaitForCall(c.waitFor));
    monitor.Terminate();
    monitor.WaitFor();
    EXPECT_TRUE(monitor.Finished());
    EXPECT_EQ(m_standin.Trace(), c.trace);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StopTest,
    testing::Values(
        StopCase{"DuringThePause", "", "RapiFreeBuffer",
                 "CeRapiInitEx\nCeFindAllFiles \\SD CARD\\ITN\\*.*\nRapiFreeBuffer\nCeRapiUninit\n"},
        StopCase{"DuringTheConnectionWait", "hang", "CeRapiInitEx", "CeRapiInitEx\nCeRapiUninit\n"},
        StopCase{"DuringTheRestAfterARefusal", "refuse", "CeRapiInitEx", "CeRapiInitEx\n"},
        // The library reports the failure after 20 ms; the pass still lasts as long as a wait in vain.
        StopCase{"DuringTheRestAfterAFailedConnection", "connect-fail", "CeRapiUninit",
                 "CeRapiInitEx\nCeRapiUninit\n"}),
    test::CaseLabel());

// The window's thread uploads and reads what the monitor publishes while the monitor runs its passes.
TEST_F(MonitorTest, WindowThreadWorksBesideTheMonitor) {
    m_device.MakeFolder("SD CARD/ITN");
    TPDAConnectThread& monitor = StartMonitor();
    ASSERT_TRUE(WaitUntil([&] { return monitor.Connected(); }));
    Names uploaded;
    for (int i = 0; i < 20; ++i) {
        const std::string devicePath = monitor.DevicePath();
        ASSERT_TRUE(devicePath == SdCard || devicePath.empty()) << devicePath;
        const std::string name = "Route" + std::to_string(i) + ".itn";
        EXPECT_TRUE(WriteDeviceFile(std::string(SdCard) + "\\" + name, {"1|2|x|0|\r\n"}));
        uploaded.push_back(name);
        monitor.DeviceFiles().Count();
        monitor.DeviceFiles().Lines();
        monitor.DeviceFilesChanged = false;
    }
    EXPECT_TRUE(WaitUntil([&] {
        for (const std::string& name : uploaded) {
            if (monitor.DeviceFiles().IndexOf(name) == -1) {
                return false;
            }
        }
        return true;
    }));
    EXPECT_EQ(m_device.ReadFile("SD CARD/ITN/Route19.itn"), "1|2|x|0|\r\n");
}

} // namespace
} // namespace kalmo
