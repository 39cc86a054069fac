#include "platform/FolderChangeReader.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace kalmo {
namespace {

namespace fs = std::filesystem;
using Kind = FolderChangeKind;

constexpr std::initializer_list<Kind> kAllKinds = {Kind::Created, Kind::Modified,    Kind::Written,
                                                   Kind::Removed, Kind::RenamedFrom, Kind::RenamedTo};

class FolderChangeReaderTest : public testing::Test {
protected:
    FolderChangeReaderTest()
        : m_dir(fs::temp_directory_path() / ("kalmo-reader-" + std::to_string(::getpid()))) {
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "watched");
    }
    ~FolderChangeReaderTest() override { fs::remove_all(m_dir); }

    fs::path Watched() const { return m_dir / "watched"; }

    // Reads until the wanted number of changes (or overflow or gone) has arrived.
    FolderChangeBatch ReadAll(FolderChangeReader& reader, std::size_t changes) {
        FolderChangeBatch all;
        FolderChangeBatch batch;
        while (all.changes.size() < changes && !all.gone) {
            EXPECT_EQ(reader.Read(batch, m_stop), FolderReadResult::Changes);
            all.changes.insert(all.changes.end(), batch.changes.begin(), batch.changes.end());
            all.overflow = all.overflow || batch.overflow;
            all.gone = all.gone || batch.gone;
        }
        return all;
    }

    fs::path m_dir;
    Event m_stop;
};

TEST_F(FolderChangeReaderTest, ReportsEachChangeWithItsKind) {
    FolderChangeReader reader;
    ASSERT_TRUE(reader.Open(Watched().string(), kAllKinds));
    {
        std::ofstream file(Watched() / "a.txt");
        file << "x" << std::flush;
    }
    fs::rename(Watched() / "a.txt", Watched() / "b.txt");
    fs::remove(Watched() / "b.txt");
    fs::create_directory(Watched() / "sub");
    const FolderChangeBatch batch = ReadAll(reader, 7);
    const std::vector<std::tuple<std::string, Kind, bool>> expected = {
        {"a.txt", Kind::Created, false},   {"a.txt", Kind::Modified, false},
        {"a.txt", Kind::Written, false},   {"a.txt", Kind::RenamedFrom, false},
        {"b.txt", Kind::RenamedTo, false}, {"b.txt", Kind::Removed, false},
        {"sub", Kind::Created, true}};
    ASSERT_EQ(batch.changes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(batch.changes[i].name, std::get<0>(expected[i]));
        EXPECT_EQ(batch.changes[i].kind, std::get<1>(expected[i]));
        EXPECT_EQ(batch.changes[i].isFolder, std::get<2>(expected[i]));
    }
    EXPECT_FALSE(batch.overflow || batch.gone);
}

TEST_F(FolderChangeReaderTest, OnlyTheKindsAskedFor) {
    FolderChangeReader reader;
    ASSERT_TRUE(reader.Open(Watched().string(), {Kind::Written}));
    std::ofstream(Watched() / "a.txt") << "x";
    const FolderChangeBatch batch = ReadAll(reader, 1);
    ASSERT_EQ(batch.changes.size(), 1u);
    EXPECT_EQ(batch.changes[0].kind, Kind::Written);
}

TEST_F(FolderChangeReaderTest, ReportsTheFolderGoingAway) {
    FolderChangeReader reader;
    ASSERT_TRUE(reader.Open(Watched().string(), {Kind::Written}));
    fs::remove(Watched());
    EXPECT_TRUE(ReadAll(reader, 1).gone);
}

TEST_F(FolderChangeReaderTest, CancelAndStopEndABlockedRead) {
    FolderChangeReader reader;
    ASSERT_TRUE(reader.Open(Watched().string(), kAllKinds));
    FolderChangeBatch batch;
    std::thread stopper([this] { m_stop.Set(); });
    EXPECT_EQ(reader.Read(batch, m_stop), FolderReadResult::Cancelled);
    stopper.join();
    m_stop.Reset();

    std::ofstream(Watched() / "pending.txt") << "x";
    std::thread canceller([&reader] { reader.Cancel(); });
    canceller.join();
    EXPECT_EQ(reader.Read(batch, m_stop), FolderReadResult::Cancelled)
        << "the cancel wins over pending changes";
    EXPECT_EQ(reader.Read(batch, m_stop), FolderReadResult::Cancelled) << "and stays";
    EXPECT_TRUE(reader.Cancelled());
    reader.Close();
    EXPECT_FALSE(reader.IsOpen());
}

TEST_F(FolderChangeReaderTest, OpenFailsOnWhatIsNoFolder) {
    std::ofstream(m_dir / "file") << "x";
    const std::pair<std::string, int> cases[] = {
        {(m_dir / "missing").string(), ENOENT}, {(m_dir / "file").string(), ENOTDIR}, {"", ENOENT}};
    for (const auto& [path, error] : cases) {
        SCOPED_TRACE(path);
        FolderChangeReader reader;
        errno = 0;
        EXPECT_FALSE(reader.Open(path, kAllKinds));
        EXPECT_EQ(errno, error);
        EXPECT_FALSE(reader.IsOpen());
        FolderChangeBatch batch;
        EXPECT_EQ(reader.Read(batch, m_stop), FolderReadResult::Failed);
    }
}

TEST_F(FolderChangeReaderTest, ListsTheFilesOfTheFolder) {
    std::ofstream(Watched() / "b.txt") << "x";
    std::ofstream(Watched() / "a.TXT") << "x";
    std::ofstream(m_dir / "target") << "x";
    fs::create_directory(Watched() / "sub.txt");
    fs::create_symlink(m_dir / "target", Watched() / "link.txt");
    fs::create_symlink(m_dir / "nowhere", Watched() / "dangling.txt");
    FolderChangeReader reader;
    ASSERT_TRUE(reader.Open(Watched().string(), kAllKinds));
    std::vector<std::string> names;
    ASSERT_TRUE(reader.ListFiles(names));
    EXPECT_EQ(names, (std::vector<std::string>{"a.TXT", "b.txt", "link.txt"}));
}

} // namespace
} // namespace kalmo
