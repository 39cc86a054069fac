#include "tests/window/StandinControl.h"
#include "tests/window/WindowFixture.h"
#include "window/DirectoryEdit.h"

#include <sys/inotify.h>
#include <unistd.h>

namespace kalmo::test {
namespace {

using Names = std::vector<std::string>;

class DeleteTest : public WindowTest {
protected:
    // Files on both sides, listed by one tick: each side's entries in the order given.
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
        ASSERT_EQ(Entries(m_form->PCFilesCLB), routeLists);
        ASSERT_EQ(m_form->PDAFileCLB->count(), static_cast<int>(itineraries.size()));
    }
    bool OnHandheld(const std::string& name) { return std::filesystem::exists(DeviceFolder() / name); }
    bool OnPc(const std::string& name) { return std::filesystem::exists(RouteFolder() / name); }
    int DeviceEntry(const std::string& name) {
        const auto found = m_form->PDAFileCLB->findItems(QString::fromStdString(name), Qt::MatchExactly);
        return found.empty() ? -1 : m_form->PDAFileCLB->row(found.front());
    }
};

TEST_F(DeleteTest, NothingTickedDeletesNothing) {
    ASSERT_NO_FATAL_FAILURE(ListFiles({"a.txt"}, {"a.itn"}));
    m_form->Bt_ClrFilesClick();
    EXPECT_TRUE(OnPc("a.txt"));
    EXPECT_TRUE(OnHandheld("a.itn"));
    EXPECT_EQ(Entries(m_form->PCFilesCLB), Names{"a.txt"});
    EXPECT_EQ(Entries(m_form->PDAFileCLB), Names{"a.itn"});
}

TEST_F(DeleteTest, TickedEntriesGoAndTheOthersKeepTheirOrder) {
    ASSERT_NO_FATAL_FAILURE(ListFiles({"0.txt", "1.txt", "2.txt", "3.txt", "4.txt"}, {"a.itn", "b.itn"}));
    for (int i : {0, 2, 4}) {
        Tick(m_form->PCFilesCLB, i);
    }
    Tick(m_form->PDAFileCLB, DeviceEntry("b.itn"));
    m_form->Bt_ClrFilesClick();
    EXPECT_EQ(Entries(m_form->PCFilesCLB), (Names{"1.txt", "3.txt"}));
    for (const char* name : {"0.txt", "2.txt", "4.txt"}) {
        EXPECT_FALSE(OnPc(name)) << name;
    }
    EXPECT_TRUE(OnPc("1.txt") && OnPc("3.txt"));

    EXPECT_EQ(Entries(m_form->PDAFileCLB), Names{"a.itn"});
    EXPECT_FALSE(OnHandheld("b.itn"));
    EXPECT_EQ(m_form->FPDAThread->DeviceFiles().IndexOf("b.itn"), -1);
    EXPECT_TRUE(m_form->FPDAThread->DeviceFilesChanged);
    RunTick();
    EXPECT_EQ(Entries(m_form->PDAFileCLB), Names{"a.itn"});
    // A deleted name can be listed again once such a file turns up again.
    WriteFile(RouteFolder() / "0.txt", "x");
    RunTick();
    EXPECT_EQ(Entries(m_form->PCFilesCLB), (Names{"1.txt", "3.txt", "0.txt"}));
}

TEST_F(DeleteTest, RouteListsAreDeletedBeforeTheFirstItinerary) {
    ASSERT_NO_FATAL_FAILURE(ListFiles({"a.txt", "b.txt"}, {"a.itn", "b.itn"}));
    for (QListWidget* box : {m_form->PCFilesCLB, m_form->PDAFileCLB}) {
        Tick(box, 0);
        Tick(box, 1);
    }
    // One inotify queue over both folders records the deletions in the order they happen.
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_GE(::inotify_add_watch(fd, RouteFolder().c_str(), IN_DELETE), 0);
    ASSERT_GE(::inotify_add_watch(fd, DeviceFolder().c_str(), IN_DELETE), 0);
    m_form->Bt_ClrFilesClick();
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
    EXPECT_TRUE(Entries(m_form->PCFilesCLB).empty());
    EXPECT_TRUE(Entries(m_form->PDAFileCLB).empty());
}

TEST_F(DeleteTest, FailedDeletionsKeepTheirTicks) {
    ASSERT_NO_FATAL_FAILURE(ListFiles({"weg.txt"}, {"a.itn"}));
    std::filesystem::remove(RouteFolder() / "weg.txt");
    Tick(m_form->PCFilesCLB, 0);
    Tick(m_form->PDAFileCLB, 0);
    Standin::SetFaults("delete");
    for (int click = 0; click < 2; ++click) {
        m_form->Bt_ClrFilesClick();
        EXPECT_EQ(Entries(m_form->PCFilesCLB), Names{"[x] weg.txt"});
        EXPECT_EQ(Entries(m_form->PDAFileCLB), Names{"[x] a.itn"});
    }
    EXPECT_TRUE(OnHandheld("a.itn"));
    EXPECT_EQ(m_form->FPDAThread->DeviceFiles().IndexOf("a.itn"), 0);
    EXPECT_FALSE(m_form->FPDAThread->DeviceFilesChanged);
}

TEST_F(DeleteTest, WithoutItineraryFolderNothingOnTheHandheldIsDeleted) {
    ASSERT_NO_FATAL_FAILURE(ListFiles({}, {"a.itn"}));
    // The card's folder goes away between two ticks; a file of the listed name lies in the handheld's root.
    const std::filesystem::path root = DeviceFolder().parent_path().parent_path();
    WriteFile(root / "a.itn", "root");
    std::filesystem::rename(DeviceFolder().parent_path(), root / "SD CARD.weg");
    ASSERT_TRUE(WaitUntil([this] { return m_form->FPDAThread->DevicePath().empty(); }));
    Tick(m_form->PDAFileCLB, 0);
    m_form->Bt_ClrFilesClick();
    EXPECT_EQ(ReadFile(root / "a.itn"), "root");
    EXPECT_EQ(Entries(m_form->PDAFileCLB), Names{"[x] a.itn"});
}

TEST_F(DeleteTest, RouteListIsDeletedInTheFolderWhereItWasListed) {
    ASSERT_NO_FATAL_FAILURE(ListFiles({"Route.txt"}, {}));
    TempFolder other("kalmo-other");
    WriteFile(other.Path() / "Route.txt", "other");
    m_form->CB_DaveruroroPfad->setText(QString::fromStdString(other.Path().string()));
    RunTick();
    ASSERT_EQ(Entries(m_form->PCFilesCLB), Names{"Route.txt"});
    Tick(m_form->PCFilesCLB, 0);
    m_form->Bt_ClrFilesClick();
    EXPECT_FALSE(OnPc("Route.txt"));
    EXPECT_EQ(ReadFile(other.Path() / "Route.txt"), "other");
    EXPECT_TRUE(Entries(m_form->PCFilesCLB).empty());
}

} // namespace
} // namespace kalmo::test
