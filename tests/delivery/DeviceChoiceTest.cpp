// Which device is served, from the ordered list of devices, against links that stand for devices.

#include "delivery/DeviceChoice.h"

#include <gtest/gtest.h>

namespace kalmo {
namespace {

// A device that is there or not, with a folder or without, and that counts the requests for its list.
class FakeLink final : public DeviceLink {
public:
    // A link with a fixed connection state and folder; every file operation is a no-op.
    FakeLink(bool connected, std::string folder, OutputFormat format)
        : m_connected(connected), m_folder{std::move(folder), format} {}

    void Start() override {}
    void Stop() override {}
    bool Connected() const override { return m_connected; }
    DeviceFolder Folder() const override { return m_folder; }
    std::vector<std::string> Files() override { return {}; }
    bool TakeFilesChanged() override { return false; }
    // The counter is read by EveryDeviceIsAskedForItsList to show each link was asked exactly
    // once.
    void AskForFiles() override { ++asked; }
    std::uint64_t AttachedPasses() const override { return 0; }
    std::string PathOf(const std::string& folder, const std::string& name) const override {
        return folder + "/" + name;
    }
    bool Accepts(const std::string&, const std::string&) const override { return true; }
    void BeginWrite(const std::string&, const std::string&, std::vector<std::string>) override {}
    std::optional<WriteResult> TakeWriteResult() override { return std::nullopt; }
    DeleteResult Delete(const std::string&, const std::string&) override { return {}; }
    const Words& Called() const override {
        static constexpr Words Naming{"dem Gerät", "das Gerät", "das Gerät"};
        return Naming;
    }

    int asked = 0;

private:
    bool m_connected;
    DeviceFolder m_folder;
};

struct ChoiceCase {
    const char* name;
    std::vector<FakeLink> devices;
    int served;              // index of the device served, -1 for none
    const char* shownFolder; // what the window shows
    bool shownConnected;
};

// gtest prints a parameter by its case name, so a failure names the case and not its bytes.
void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << c.name;
}

class DeviceChoiceTest : public testing::TestWithParam<ChoiceCase> {};

TEST_P(DeviceChoiceTest, TheFirstDeviceThereWithARouteFolderIsServed) {
    const ChoiceCase& c = GetParam();
    DeviceChoice::Links links;
    // Each FakeLink is copied into its own heap link, in list order, so index c.served matches
    // choice.All().
    for (const FakeLink& device : c.devices) {
        links.push_back(std::make_unique<FakeLink>(device));
    }
    DeviceChoice choice(std::move(links));
    const DeviceReading reading = choice.Read();
    // When no device is served, Read's link must be null, and its folder and connection come from
    // the case's expected values.
    EXPECT_EQ(reading.link, c.served < 0 ? nullptr : choice.All()[static_cast<std::size_t>(c.served)].get());
    EXPECT_EQ(reading.folder, c.shownFolder);
    EXPECT_EQ(reading.connected, c.shownConnected);
    // The format is checked only when a device is served, against that device's own folder format.
    if (c.served >= 0) {
        EXPECT_EQ(reading.format, choice.All()[static_cast<std::size_t>(c.served)]->Folder().format);
    }
}

// In the cases, the first device that is connected and has a non-empty folder is served. In
// ConnectedWithoutAFolderIsPassedOver, device 0 is connected but has an empty folder, so device 1
// ("/m/TT/ITN") is served. When no device qualifies, the reading has an empty folder and is not
// connected. The final lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Lists, DeviceChoiceTest,
    testing::Values(
        ChoiceCase{"FirstComesFirst",
                   {{true, "\\SD CARD\\ITN", OutputFormat::Itinerary},
                    {true, "/m/GARMIN/Garmin/GPX", OutputFormat::Gpx}},
                   0,
                   "\\SD CARD\\ITN",
                   true},
        ChoiceCase{"TheNextWhenTheFirstIsAway",
                   {{false, "", OutputFormat::Itinerary}, {true, "/m/GARMIN/Garmin/GPX", OutputFormat::Gpx}},
                   1,
                   "/m/GARMIN/Garmin/GPX",
                   true},
        ChoiceCase{"ConnectedWithoutAFolderIsPassedOver",
                   {{true, "", OutputFormat::Itinerary}, {true, "/m/TT/ITN", OutputFormat::Itinerary}},
                   1,
                   "/m/TT/ITN",
                   true},
        ChoiceCase{"NoneShowsTheFirstDevicesOwnReading",
                   {{false, "", OutputFormat::Itinerary}, {false, "", OutputFormat::Gpx}},
                   -1,
                   "",
                   false}),
    [](const testing::TestParamInfo<ChoiceCase>& param) { return std::string(param.param.name); });

// The disconnected first device is asked too, so a request reaches every link, not just the served
// one.
TEST(DeviceChoiceTest, EveryDeviceIsAskedForItsList) {
    DeviceChoice::Links links;
    links.push_back(std::make_unique<FakeLink>(false, "", OutputFormat::Itinerary));
    links.push_back(std::make_unique<FakeLink>(true, "/m/TT/ITN", OutputFormat::Itinerary));
    DeviceChoice choice(std::move(links));
    choice.AskForFiles();
    for (const auto& link : choice.All()) {
        // The downcast holds because every link in this list was built as a FakeLink.
        EXPECT_EQ(static_cast<const FakeLink&>(*link).asked, 1);
    }
}

} // namespace
} // namespace kalmo
