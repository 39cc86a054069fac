// The monitor's merge of the names a search found into its list, on a monitor that is not running.
#include "device/TPDAConnectThread.h"
#include "tests/support/Standin.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kalmo {
namespace {

using Names = std::vector<std::string>;

// The names as the program's narrow texts hold them.
const std::string Wurzburg = test::Narrow(u"W\u00fcrzburg.itn");

// Builds the records a folder search would hand the monitor, one per name. The vector is
// value-initialised, so every unit after a copied name is zero and ends that name. The extra
// record is never counted, because callers pass the name count, not records.size().
std::vector<CE_FIND_DATA> FindData(const std::vector<std::u16string>& names) {
    std::vector<CE_FIND_DATA> records(names.size() + 1); // never an empty vector: the array is never null
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::copy(names[i].begin(), names[i].end(), records[i].cFileName);
    }
    return records;
}

// All steps run in order on one monitor, so each expected list is what the earlier steps left. For
// example, step five finds a, b, x and W against the list a, b, d, W: x is new, so it is appended
// and d stays. Step six finds those same four against five listed names, so the list is rebuilt
// from the four found names alone.
TEST(UpdateDeviceFilesTest, FollowsTheFolderStepByStep) {
    struct Step {
        const char* what;
        std::vector<std::u16string> found;
        Names list;
        bool changed; // the window has reset the flag before each step
    };
    const Step steps[] = {
        {"five names on a new monitor",
         {u"a.itn", u"b.itn", u"c.itn", u"d.itn", u"W\u00fcrzburg.itn"},
         {"a.itn", "b.itn", "c.itn", "d.itn", Wurzburg},
         true},
        {"the same five again",
         {u"a.itn", u"b.itn", u"c.itn", u"d.itn", u"W\u00fcrzburg.itn"},
         {"a.itn", "b.itn", "c.itn", "d.itn", Wurzburg},
         false},
        {"the same five in other letter case",
         {u"A.ITN", u"b.itn", u"c.itn", u"d.itn", u"W\u00dcRZBURG.ITN"},
         {"a.itn", "b.itn", "c.itn", "d.itn", Wurzburg},
         false},
        {"one deleted: the list is built again",
         {u"a.itn", u"b.itn", u"d.itn", u"W\u00fcrzburg.itn"},
         {"a.itn", "b.itn", "d.itn", Wurzburg},
         true},
        {"one replaced by another name: appended, the old one stays",
         {u"a.itn", u"b.itn", u"x.itn", u"W\u00fcrzburg.itn"},
         {"a.itn", "b.itn", "d.itn", Wurzburg, "x.itn"},
         true},
        {"the same again: one name too many, built again",
         {u"a.itn", u"b.itn", u"x.itn", u"W\u00fcrzburg.itn"},
         {"a.itn", "b.itn", "x.itn", Wurzburg},
         true},
        {"two names equal but for letter case in one array", {u"y.itn", u"Y.ITN"}, {"y.itn"}, true},
        {"no names: the list is emptied and shown again", {}, {}, true},
        {"no names on an empty list: nothing to show again", {}, {}, false},
    };
    // The same monitor for every step: its list and flag carry over, which is what the table's
    // order relies on.
    TPDAConnectThread monitor;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Cleared by hand before each step, so a true value can come only from this step's update.
        monitor.DeviceFilesChanged = false;
        const auto records = FindData(step.found);
        // The cast count is step.found.size(), so the trailing zero record from FindData is never
        // read.
        monitor.UpdateDeviceFiles(records.data(), static_cast<DWORD>(step.found.size()));
        EXPECT_EQ(monitor.DeviceFiles().Lines(), step.list);
        EXPECT_EQ(monitor.DeviceFilesChanged.load(), step.changed);
    }
}

// An update that empties the list may set the flag but is expected not to clear a flag already
// set. The window, not UpdateDeviceFiles, resets it.
TEST(UpdateDeviceFilesTest, EmptyArrayLeavesASetFlagSet) {
    TPDAConnectThread monitor;
    const auto one = FindData({u"a.itn"});
    monitor.UpdateDeviceFiles(one.data(), 1);
    ASSERT_TRUE(monitor.DeviceFilesChanged);
    const auto none = FindData({});
    monitor.UpdateDeviceFiles(none.data(), 0);
    EXPECT_EQ(monitor.DeviceFiles().Count(), 0);
    EXPECT_TRUE(monitor.DeviceFilesChanged);
}

// Record 0 fills all of cFileName with no zero after it, so the expected 260 'n' shows that
// reading stops at the array's end. Record 1 holds a lone low surrogate, 0xDC00, which must come
// out as U+FFFD.
TEST(UpdateDeviceFilesTest, NameOfAllTwoHundredSixtyUnitsAndBrokenText) {
    TPDAConnectThread monitor;
    std::vector<CE_FIND_DATA> records(2);
    std::fill(std::begin(records[0].cFileName), std::end(records[0].cFileName), u'n'); // no closing zero
    const char16_t broken[] = {u'a', 0xDC00, u'.', u'i', u't', u'n'};
    std::copy(std::begin(broken), std::end(broken), records[1].cFileName);
    monitor.UpdateDeviceFiles(records.data(), 2);
    EXPECT_EQ(monitor.DeviceFiles().Lines(), (Names{std::string(260, 'n'), test::Narrow(u"a\ufffd.itn")}));
}

// Ten thousand names, from Route100000.itn to Route109999.itn. The 100000 offset keeps every
// number at six digits, so all names are distinct.
TEST(UpdateDeviceFilesTest, TenThousandNames) {
    constexpr int Count = 10000;
    std::vector<std::u16string> names;
    Names expected;
    for (int i = 0; i < Count; ++i) {
        const std::string name = "Route" + std::to_string(100000 + i) + ".itn";
        names.emplace_back(name.begin(), name.end());
        expected.push_back(name);
    }
    TPDAConnectThread monitor;
    const auto records = FindData(names);
    monitor.UpdateDeviceFiles(records.data(), Count);
    EXPECT_EQ(monitor.DeviceFiles().Lines(), expected);

    // The second, identical update must leave the count at 10000 and the flag false.
    monitor.DeviceFilesChanged = false;
    monitor.UpdateDeviceFiles(records.data(), Count);
    EXPECT_EQ(monitor.DeviceFiles().Count(), Count);
    EXPECT_FALSE(monitor.DeviceFilesChanged);

    // The first one gone: the list is built again from the other names.
    monitor.UpdateDeviceFiles(records.data() + 1, Count - 1);
    // data() + 1 with Count - 1 drops only the first record. The list then holds one more name
    // than was found, so it is rebuilt in the order found.
    expected.erase(expected.begin());
    EXPECT_EQ(monitor.DeviceFiles().Lines(), expected);
    EXPECT_TRUE(monitor.DeviceFilesChanged);
}

} // namespace
} // namespace kalmo
