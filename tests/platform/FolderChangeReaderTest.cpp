#include "platform/FolderChangeReader.h"

#include "platform/WideText.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <set>
#include <thread>
#ifdef _WIN32
#include <windows.h>
#endif

namespace kalmo {
namespace {

namespace fs = std::filesystem;
using Kind = FolderChangeKind;
using std::chrono::milliseconds;

constexpr std::initializer_list<Kind> AllKinds = {Kind::Created, Kind::Modified,    Kind::Written,
                                                  Kind::Removed, Kind::RenamedFrom, Kind::RenamedTo};

// Sets the stop event if the test is still reading after a long while, so that a missing change fails the
// test instead of hanging it.
class Watchdog {
public:
    explicit Watchdog(const Event& stop)
        : m_thread([this, &stop] {
              if (!m_done.Wait(std::chrono::seconds(20))) {
                  const_cast<Event&>(stop).Set();
              }
          }) {}
    ~Watchdog() {
        m_done.Set();
        m_thread.join();
    }

private:
    Event m_done;
    std::thread m_thread;
};

class FolderChangeReaderTest : public testing::Test {
protected:
    FolderChangeReaderTest() : m_temp("kalmo-reader-"), m_dir(m_temp.Path()) {
        fs::create_directories(m_dir / "watched");
    }

    fs::path Watched() const { return m_dir / "watched"; }

    // Reads until done(all that was read) holds, the folder has gone or the watchdog stops the reading. Each
    // read's changes count once per name and kind: Windows may report one change in several records.
    template <typename Done> FolderChangeBatch ReadUntil(FolderChangeReader& reader, Done done) {
        Watchdog watchdog(m_stop);
        FolderChangeBatch all;
        FolderChangeBatch batch;
        while (!done(all) && !all.gone) {
            const FolderReadResult result = reader.Read(batch, m_stop);
            EXPECT_EQ(result, FolderReadResult::Changes);
            if (result != FolderReadResult::Changes) {
                break;
            }
            m_largestBatch = std::max(m_largestBatch, batch.changes.size());
            for (const FolderChange& change : batch.changes) {
                const auto same = [&](const FolderChange& c) {
                    return c.name == change.name && c.kind == change.kind;
                };
                if (std::none_of(all.changes.begin(), all.changes.end(), same)) {
                    all.changes.push_back(change);
                }
            }
            all.overflow = all.overflow || batch.overflow;
            all.gone = all.gone || batch.gone;
        }
        return all;
    }

    FolderChangeBatch ReadAll(FolderChangeReader& reader, std::size_t changes) {
        return ReadUntil(reader,
                         [changes](const FolderChangeBatch& all) { return all.changes.size() >= changes; });
    }

    static bool Has(const FolderChangeBatch& batch, const std::string& name, Kind kind) {
        return std::any_of(batch.changes.begin(), batch.changes.end(),
                           [&](const FolderChange& c) { return c.name == name && c.kind == kind; });
    }

    test::TempFolder m_temp;
    fs::path m_dir;
    Event m_stop;
    std::size_t m_largestBatch = 0;
};

[[maybe_unused]] std::string Describe(const FolderChangeBatch& batch) {
    std::string text;
    for (const FolderChange& change : batch.changes) {
        text += change.name + ":" + std::to_string(static_cast<int>(change.kind)) +
                (change.isFolder ? "/ " : " ");
    }
    return text;
}

TEST_F(FolderChangeReaderTest, ReportsEachChangeWithItsKind) {
    FolderChangeReader reader;
    ASSERT_TRUE(reader.Open(Watched().string(), AllKinds));
    {
        std::ofstream file(Watched() / "a.txt");
        file << "x" << std::flush;
    }
    fs::rename(Watched() / "a.txt", Watched() / "b.txt");
    fs::remove(Watched() / "b.txt");
    fs::create_directory(Watched() / "sub");
    std::vector<std::tuple<std::string, Kind, bool>> expected = {
        {"a.txt", Kind::Created, false},   {"a.txt", Kind::Modified, false},
        {"a.txt", Kind::Written, false},   {"a.txt", Kind::RenamedFrom, false},
        {"b.txt", Kind::RenamedTo, false}, {"b.txt", Kind::Removed, false},
        {"sub", Kind::Created, true}};
    const FolderChangeBatch batch =
        ReadUntil(reader, [](const FolderChangeBatch& all) { return Has(all, "sub", Kind::Created); });
#ifdef _WIN32
    // Windows reports a new name as written too, and may report a data change more than once: the expected
    // changes come in this order, among others.
    EXPECT_TRUE(Has(batch, "a.txt", Kind::Written));
    std::erase_if(expected, [](const auto& row) { return std::get<1>(row) == Kind::Written; });
    std::size_t next = 0;
    for (const FolderChange& change : batch.changes) {
        if (next < expected.size() && change.name == std::get<0>(expected[next]) &&
            change.kind == std::get<1>(expected[next])) {
            EXPECT_EQ(change.isFolder, std::get<2>(expected[next])) << change.name;
            ++next;
        }
    }
    EXPECT_EQ(next, expected.size()) << "the changes up to the " << next
                                     << "th came in order: " << Describe(batch);
#else
    ASSERT_EQ(batch.changes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(batch.changes[i].name, std::get<0>(expected[i]));
        EXPECT_EQ(batch.changes[i].kind, std::get<1>(expected[i]));
        EXPECT_EQ(batch.changes[i].isFolder, std::get<2>(expected[i]));
    }
#endif
    EXPECT_FALSE(batch.overflow || batch.gone);
}

TEST_F(FolderChangeReaderTest, OnlyTheKindsAskedFor) {
    FolderChangeReader reader;
    ASSERT_TRUE(reader.Open(Watched().string(), {Kind::Written}));
    std::ofstream(Watched() / "a.txt") << "x";
    fs::rename(Watched() / "a.txt", Watched() / "b.txt");
    std::ofstream(Watched() / "c.txt") << "x";
    const FolderChangeBatch batch =
        ReadUntil(reader, [](const FolderChangeBatch& all) { return Has(all, "c.txt", Kind::Written); });
    ASSERT_FALSE(batch.changes.empty());
    for (const FolderChange& change : batch.changes) {
        EXPECT_EQ(change.kind, Kind::Written) << change.name;
    }
    EXPECT_TRUE(Has(batch, "a.txt", Kind::Written));
}

// Many changes at once: every record of every read is seen, several of them in one read.
TEST_F(FolderChangeReaderTest, EveryRecordOfABurstIsSeen) {
    constexpr int FileCount = 300;
    FolderChangeReader reader;
    ASSERT_TRUE(reader.Open(Watched().string(), {Kind::Created}));
    std::set<std::string> expected;
    for (int i = 0; i < FileCount; ++i) {
        const std::string name = "file" + std::to_string(i) + ".txt";
        std::ofstream(Watched() / name) << "x";
        expected.insert(name);
    }
    const FolderChangeBatch batch = ReadAll(reader, FileCount);
    ASSERT_FALSE(batch.overflow) << "64 KiB hold these records";
    std::set<std::string> seen;
    for (const FolderChange& change : batch.changes) {
        seen.insert(change.name);
    }
    EXPECT_EQ(seen, expected);
    EXPECT_GT(m_largestBatch, 1u) << "changes that wait are read together";
}

// A name with letters beyond ASCII arrives in the narrow encoding, as the program's other texts are.
TEST_F(FolderChangeReaderTest, ANameBeyondAscii) {
    const std::u16string wide = u"Stra\u00dfe \u00c4rger \u00e9t\u00e9.txt";
    const std::string narrow = FromUtf16(wide.c_str(), wide.size());
    FolderChangeReader reader;
    ASSERT_TRUE(reader.Open(Watched().string(), {Kind::Created}));
    std::ofstream(Watched() / fs::path(wide)) << "x";
    const FolderChangeBatch batch = ReadAll(reader, 1);
    ASSERT_EQ(batch.changes.size(), 1u);
    EXPECT_EQ(batch.changes[0].name, narrow);
    std::vector<std::string> names;
    ASSERT_TRUE(reader.ListFiles(names));
    EXPECT_EQ(names, std::vector<std::string>{narrow});
}

#ifdef _WIN32
// A name the ANSI code page cannot hold is left out, never reported as a look-alike of another name
// ("route.txt" for a full-width letter) or with "?" in place of what the code page lacks.
TEST_F(FolderChangeReaderTest, NamesTheCodePageCannotHoldAreLeftOut) {
    if (::GetACP() == CP_UTF8) {
        GTEST_SKIP() << "the UTF-8 code page holds every name";
    }
    FolderChangeReader reader;
    ASSERT_TRUE(reader.Open(Watched().string(), {Kind::Created}));
    std::ofstream(Watched() / fs::path(L"\uFF52oute.txt")) << "x";
    std::ofstream(Watched() / fs::path(L"\u0436\u043C.txt")) << "x";
    std::ofstream(Watched() / "plain.txt") << "x";
    const FolderChangeBatch batch =
        ReadUntil(reader, [](const FolderChangeBatch& all) { return Has(all, "plain.txt", Kind::Created); });
    for (const FolderChange& change : batch.changes) {
        EXPECT_EQ(change.name, "plain.txt") << Describe(batch);
    }
    std::vector<std::string> names;
    ASSERT_TRUE(reader.ListFiles(names));
    EXPECT_EQ(names, std::vector<std::string>{"plain.txt"});
}
#endif

// The folder removed before the read and while a read waits: gone, whichever way the system tells it.
TEST_F(FolderChangeReaderTest, ReportsTheFolderGoingAway) {
#ifdef _WIN32
    GTEST_SKIP() << "Wine keeps a removed folder that is being watched as pending deletion and tells nothing";
#endif
    for (const bool whileReading : {false, true}) {
        SCOPED_TRACE(whileReading ? "while reading" : "before the read");
        fs::create_directories(Watched());
        FolderChangeReader reader;
        ASSERT_TRUE(reader.Open(Watched().string(), {Kind::Written}));
        if (!whileReading) {
            fs::remove(Watched());
            EXPECT_TRUE(ReadAll(reader, 1).gone);
            continue;
        }
        auto read = std::async(std::launch::async, [&] { return ReadAll(reader, 1); });
        std::this_thread::sleep_for(milliseconds(20)); // most likely blocked in the read by then
        fs::remove(Watched());
        ASSERT_EQ(read.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        EXPECT_TRUE(read.get().gone);
    }
}

TEST_F(FolderChangeReaderTest, CancelAndStopEndABlockedRead) {
    FolderChangeReader reader;
    ASSERT_TRUE(reader.Open(Watched().string(), AllKinds));
    FolderChangeBatch batch;
    std::thread stopper([this] { m_stop.Set(); });
    EXPECT_EQ(reader.Read(batch, m_stop), FolderReadResult::Cancelled);
    stopper.join();
    m_stop.Reset();

    // After a stop the reading goes on where it was: nothing was lost.
    std::ofstream(Watched() / "after stop.txt") << "x";
    EXPECT_TRUE(
        Has(ReadUntil(reader,
                      [](const FolderChangeBatch& all) { return Has(all, "after stop.txt", Kind::Created); }),
            "after stop.txt", Kind::Created));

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

// A read blocked on one thread, cancelled from another: it returns, and the reader can be closed and
// destroyed at once while changes go on in the folder (no read may still be writing into its buffer).
TEST_F(FolderChangeReaderTest, CancelFromAnotherThreadEndsABlockedReadForGood) {
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        auto reader = std::make_unique<FolderChangeReader>();
        ASSERT_TRUE(reader->Open(Watched().string(), AllKinds));
        auto read = std::async(std::launch::async, [&] {
            FolderChangeBatch batch;
            FolderReadResult result;
            // Changes made meanwhile may be read first; the cancel ends the reading.
            while ((result = reader->Read(batch, m_stop)) == FolderReadResult::Changes) {
            }
            return result;
        });
        std::this_thread::sleep_for(milliseconds(round * 5));
        std::thread writer([this, round] {
            for (int i = 0; i < 50; ++i) {
                std::string name = "w";
                name += std::to_string(round * 100 + i);
                name += ".txt";
                std::ofstream(Watched() / name) << "x";
            }
        });
        reader->Cancel();
        ASSERT_EQ(read.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        EXPECT_EQ(read.get(), FolderReadResult::Cancelled);
        EXPECT_TRUE(reader->IsOpen()) << "a cancel closes nothing";
        reader.reset();
        writer.join();
    }
}

TEST_F(FolderChangeReaderTest, OpenFailsOnWhatIsNoFolder) {
    std::ofstream(m_dir / "file") << "x";
    const std::pair<std::string, int> cases[] = {
        {(m_dir / "missing").string(), ENOENT}, {(m_dir / "file").string(), ENOTDIR}, {"", ENOENT}};
    for (const auto& [path, error] : cases) {
        SCOPED_TRACE(path);
        FolderChangeReader reader;
        errno = 0;
        EXPECT_FALSE(reader.Open(path, AllKinds));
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
    std::vector<std::string> expected = {"a.TXT", "b.txt"};
    // Links where the system lets this user make them (Windows may not).
    std::error_code linkError;
    fs::create_symlink(m_dir / "target", Watched() / "link.txt", linkError);
    if (!linkError) {
        fs::create_symlink(m_dir / "nowhere", Watched() / "dangling.txt", linkError);
        expected.push_back("link.txt");
    }
    FolderChangeReader reader;
    ASSERT_TRUE(reader.Open(Watched().string(), AllKinds));
    std::vector<std::string> names;
    ASSERT_TRUE(reader.ListFiles(names));
    EXPECT_EQ(names, expected);
}

} // namespace
} // namespace kalmo
