// The delete command: ticked files go on both sides, the route lists first, and what cannot be deleted stays
// ticked.

#include "platform/SystemError.h"
#include "tests/window/LogicFixture.h"

#include <cerrno>
#ifdef __linux__
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace kalmo::test {
namespace {

class DeleteTest : public LogicTest {
protected:
    // Files on both sides, listed by ticks: each side's entries in the order given.
    void ListFiles(const Names& routeLists, const Names& itineraries) {
        for (const std::string& name : itineraries) {
            WriteFile(DeviceFolder() / name, "x");
        }
        ASSERT_NO_FATAL_FAILURE(ShowWindow());
        ASSERT_TRUE(WaitForConnection());
        ASSERT_TRUE(WaitForDeviceFiles(itineraries));
        // One name at a time, so that each box holds its entries in the order given.
        for (const std::string& name : routeLists) {
            WriteFile(RouteFolder() / name, "x");
            RunTick();
        }
        RunTick();
        ASSERT_EQ(m_face.Entries(FileList::Pc), routeLists);
        ASSERT_EQ(m_face.deviceEntries.size(), itineraries.size());
    }
    bool OnHandheld(const std::string& name) const { return std::filesystem::exists(DeviceFolder() / name); }
    bool OnPc(const std::string& name) const { return std::filesystem::exists(RouteFolder() / name); }
    int DeviceEntry(const std::string& name) const {
        for (std::size_t i = 0; i < m_face.deviceEntries.size(); ++i) {
            if (m_face.deviceEntries[i].name == name) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
};

TEST_F(DeleteTest, NothingTickedDeletesNothing) {
    ASSERT_NO_FATAL_FAILURE(ListFiles({"a.txt"}, {"a.itn"}));
    Logic().Bt_ClrFilesClick();
    EXPECT_TRUE(OnPc("a.txt"));
    EXPECT_TRUE(OnHandheld("a.itn"));
    EXPECT_EQ(m_face.Entries(FileList::Pc), Names{"a.txt"});
    EXPECT_EQ(m_face.Entries(FileList::Device), Names{"a.itn"});
}

TEST_F(DeleteTest, TickedEntriesGoAndTheOthersKeepTheirOrder) {
    ASSERT_NO_FATAL_FAILURE(ListFiles({"0.txt", "1.txt", "2.txt", "3.txt", "4.txt"}, {"a.itn", "b.itn"}));
    for (int i : {0, 2, 4}) {
        m_face.Tick(FileList::Pc, i);
    }
    m_face.Tick(FileList::Device, DeviceEntry("b.itn"));
    Logic().Bt_ClrFilesClick();
    EXPECT_EQ(m_face.Entries(FileList::Pc), (Names{"1.txt", "3.txt"}));
    for (const char* name : {"0.txt", "2.txt", "4.txt"}) {
        EXPECT_FALSE(OnPc(name)) << name;
    }
    EXPECT_TRUE(OnPc("1.txt") && OnPc("3.txt"));

    EXPECT_EQ(m_face.Entries(FileList::Device), Names{"a.itn"});
    EXPECT_FALSE(OnHandheld("b.itn"));
    EXPECT_EQ(Monitor().DeviceFiles().IndexOf("b.itn"), -1);
    EXPECT_TRUE(Monitor().DeviceFilesChanged);
    RunTick();
    EXPECT_EQ(m_face.Entries(FileList::Device), Names{"a.itn"});
    // A deleted name can be listed again once such a file turns up again, in its place by name.
    WriteFile(RouteFolder() / "0.txt", "x");
    RunTick();
    EXPECT_EQ(m_face.Entries(FileList::Pc), (Names{"0.txt", "1.txt", "3.txt"}));
}

#ifdef __linux__
TEST_F(DeleteTest, RouteListsAreDeletedBeforeTheFirstItinerary) {
    ASSERT_NO_FATAL_FAILURE(ListFiles({"a.txt", "b.txt"}, {"a.itn", "b.itn"}));
    for (const FileList list : {FileList::Pc, FileList::Device}) {
        m_face.Tick(list, 0);
        m_face.Tick(list, 1);
    }
    // One inotify queue over both folders records the deletions in the order they happen (a route list is
    // moved into the trash).
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_GE(::inotify_add_watch(fd, RouteFolder().c_str(), IN_DELETE | IN_MOVED_FROM), 0);
    ASSERT_GE(::inotify_add_watch(fd, DeviceFolder().c_str(), IN_DELETE), 0);
    Logic().Bt_ClrFilesClick();
    Names order;
    alignas(inotify_event) char buffer[4096];
    const ssize_t size = ::read(fd, buffer, sizeof buffer);
    for (ssize_t offset = 0; offset < size;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
        order.emplace_back(event->name);
        offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    ::close(fd);
    ASSERT_EQ(order.size(), 4u);
    EXPECT_TRUE(order[0].ends_with(".txt") && order[1].ends_with(".txt")) << order[0] << " " << order[1];
    EXPECT_TRUE(order[2].ends_with(".itn") && order[3].ends_with(".itn")) << order[2] << " " << order[3];
    EXPECT_TRUE(m_face.Entries(FileList::Pc).empty());
    EXPECT_TRUE(m_face.Entries(FileList::Device).empty());
}
#endif

// A file that cannot be deleted stays listed and ticked, and the error window names it and why, each time.
TEST_F(DeleteTest, FailedDeletionsKeepTheirTicksAndSayWhy) {
    ASSERT_NO_FATAL_FAILURE(ListFiles({"weg.txt"}, {"a.itn"}));
    std::filesystem::remove(RouteFolder() / "weg.txt");
    m_face.Tick(FileList::Pc, 0);
    m_face.Tick(FileList::Device, 0);
    ASSERT_TRUE(m_standin.SetFaults("delete"));
    for (int click = 0; click < 2; ++click) {
        Logic().Bt_ClrFilesClick();
        EXPECT_EQ(m_face.Entries(FileList::Pc), Names{"[x] weg.txt"});
        EXPECT_EQ(m_face.Entries(FileList::Device), Names{"[x] a.itn"});
    }
    EXPECT_TRUE(OnHandheld("a.itn"));
    EXPECT_EQ(Monitor().DeviceFiles().IndexOf("a.itn"), 0);
    EXPECT_FALSE(Monitor().DeviceFilesChanged);
    const std::string pc = "Datei " + Text(RouteFolder() / "weg.txt") + " kann nicht gelöscht werden. " +
                           SystemErrorText(ENOENT);
    const std::string device =
        "Datei \\SD CARD\\ITN\\a.itn kann nicht gelöscht werden. Der Pocket PC löscht die Datei nicht.";
    // Only what the deletions told: the route list itself, queued when it was written, may have been told to
    // hold no way point.
    Names told = m_face.errors;
    std::erase_if(told, [](const std::string& error) { return error.find("gelöscht") == std::string::npos; });
    EXPECT_EQ(told, (Names{pc, device, pc, device}));
}

TEST_F(DeleteTest, WithoutItineraryFolderNothingOnTheHandheldIsDeleted) {
    ASSERT_NO_FATAL_FAILURE(ListFiles({}, {"a.itn"}));
    // The card's folder goes away between two ticks; a file of the listed name lies in the handheld's root.
    const std::filesystem::path root = m_handheld.Path();
    WriteFile(root / "a.itn", "root");
    std::filesystem::rename(DeviceFolder().parent_path(), root / "SD CARD.weg");
    ASSERT_TRUE(WaitUntil([this] { return Monitor().DevicePath().empty(); }));
    m_face.Tick(FileList::Device, 0);
    Logic().Bt_ClrFilesClick();
    EXPECT_EQ(ReadFile(root / "a.itn"), "root");
    EXPECT_EQ(m_face.Entries(FileList::Device), Names{"[x] a.itn"});
}

// Both cards hold Route.itn and the list shows the SD card's. The SD card is taken out and the monitor finds
// the CF card's folder in one pass: a tick on the entry never deletes the CF card's file, which nobody
// ticked.
TEST_F(DeleteTest, ATickedItineraryIsDeletedOnlyOnTheCardItWasListedFrom) {
    const std::filesystem::path cfCard = m_handheld.Path() / "CF CARD" / "ITN";
    std::filesystem::create_directories(cfCard);
    WriteFile(cfCard / "Route.itn", "cf");
    ASSERT_NO_FATAL_FAILURE(ListFiles({}, {"Route.itn"}));
    m_face.Tick(FileList::Device, 0);
    std::filesystem::remove_all(DeviceFolder().parent_path());
    ASSERT_TRUE(WaitUntil([this] { return Monitor().DevicePath() == "\\CF CARD\\ITN"; }));

    // Before the window's next tick: the deletion is tried where the entry was listed, and fails there.
    Logic().Bt_ClrFilesClick();
    EXPECT_EQ(ReadFile(cfCard / "Route.itn"), "cf");
    EXPECT_EQ(m_face.Entries(FileList::Device), Names{"[x] Route.itn"});
    // The next tick lists the CF card's folder afresh, without ticks.
    RunTick();
    EXPECT_EQ(m_face.CaptionOf(FormFace::Caption::DevicePath), "\\CF CARD\\ITN");
    EXPECT_EQ(m_face.Entries(FileList::Device), Names{"Route.itn"});
    Logic().Bt_ClrFilesClick();
    EXPECT_EQ(ReadFile(cfCard / "Route.itn"), "cf");
}

TEST_F(DeleteTest, RouteListIsDeletedInTheFolderWhereItWasListed) {
    ASSERT_NO_FATAL_FAILURE(ListFiles({"Route.txt"}, {}));
    TempFolder other("kalmo-other-");
    WriteFile(other.Path() / "Route.txt", "other");
    Logic().FolderChosen(Text(other.Path()));
    RunTick();
    ASSERT_EQ(m_face.Entries(FileList::Pc), Names{"Route.txt"});
    m_face.Tick(FileList::Pc, 0);
    Logic().Bt_ClrFilesClick();
    EXPECT_FALSE(OnPc("Route.txt"));
    EXPECT_EQ(ReadFile(other.Path() / "Route.txt"), "other");
    EXPECT_TRUE(m_face.Entries(FileList::Pc).empty());
}

// A route list deleted through the window goes into the desktop's trash, from where it can be put back: here
// the test program's own (XDG_DATA_HOME), on the temporary folders' file system.
TEST_F(DeleteTest, ADeletedRouteListGoesIntoTheTrash) {
#ifdef _WIN32
    GTEST_SKIP() << "the Recycle Bin's own tests are the platform's";
#else
    ASSERT_NO_FATAL_FAILURE(ListFiles({"Tour.txt"}, {}));
    WriteFile(RouteFolder() / "Tour.txt", "Tour bei (1,2) x.\r\n");
    m_face.Tick(FileList::Pc, 0);
    Logic().Bt_ClrFilesClick();
    EXPECT_FALSE(OnPc("Tour.txt"));
    const std::filesystem::path trash = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "Trash";
    EXPECT_EQ(ReadFile(trash / "files" / "Tour.txt"), "Tour bei (1,2) x.\r\n");
    EXPECT_NE(
        ReadFile(trash / "info" / "Tour.txt.trashinfo").find("Path=" + Text(RouteFolder() / "Tour.txt")),
        std::string::npos);
    std::filesystem::remove(trash / "files" / "Tour.txt");
    std::filesystem::remove(trash / "info" / "Tour.txt.trashinfo");
#endif
}

} // namespace
} // namespace kalmo::test
