/*
 * Tests IniFileStorage on real files in the folder a test::SettingsFolder fixture gives: how a
 * path splits into section and key, how Kalmo.ini there is read, and how Write puts it on disk.
 * Writes follow links to their targets and keep the target's permissions. A file that cannot be
 * read is left alone, and a write that fails keeps the old bytes. Most cases end by comparing the
 * listing with Kalmo.ini alone, so no extra file may stay behind.
 */
#include "settings/IniFileStorage.h"

#include "platform/ProgramFolder.h"
#include "platform/SystemError.h"
#include "tests/settings/SettingsFolder.h"

#include <csignal>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace kalmo {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::StartsWith;

// In the literal each "\\\\" is two backslash characters, the separator between section and key.
constexpr const char* VersionPath = "Mainform\\\\FormVersion";
constexpr const char* FolderPath = "Mainform\\\\CB_DaveruroroPfad_Text";
// Previous contents that failing or skipped writes must leave byte for byte.
constexpr const char* OldFile = "[Mainform]\r\nFormVersion=0\r\nCB_DaveruroroPfad_Text=/alt\r\n\r\n";

// The whole message expected for a failed write, with the system's text for error, so it can be
// compared exactly.
std::string WriteFailure(const fs::path& file, int error) {
    return "Einstellungsdatei " + file.string() + " kann nicht geschrieben werden. " +
           SystemErrorText(error) +
           " — die Einstellungen dieses Laufs gehen verloren, die bisherige Datei bleibt unverändert.";
}

TEST(IniFileStorageTest, SplitsPathsIntoSectionAndKey) {
    struct PathCase {
        const char* path;
        const char* section;
        const char* key;
    };
    for (const PathCase& c :
         {PathCase{"Mainform\\\\FormVersion", "Mainform", "FormVersion"}, PathCase{"a\\b\\c", "a\\b", "c"},
          PathCase{"\\a\\\\\\b\\", "a", "b"}, PathCase{"Key", "", "Key"}, PathCase{"", "", ""}}) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(IniFileStorage::SplitPath(c.path),
                  std::make_pair(std::string(c.section), std::string(c.key)));
    }
}

// Expects the test binary itself in the folder ProgramFolder returns.
TEST(IniFileStorageTest, TheProgramFolderHoldsTheRunningProgram) {
    EXPECT_TRUE(fs::is_regular_file(fs::path(ProgramFolder()) / "kalmo_settings_tests"));
}

class IniFileStorageFileTest : public test::SettingsFolder {};

TEST_F(IniFileStorageFileTest, NoFileStartsEmptyAndIsCreatedOnlyWhenWritten) {
    {
        IniFileStorage storage(m_dir.string());
        EXPECT_EQ(storage.FullFileName(), IniPath().string());
        EXPECT_EQ(storage.ReadError(), "");
        EXPECT_TRUE(storage.Content().Empty());
        EXPECT_FALSE(storage.ValueExists(VersionPath));
        storage.WriteString(VersionPath, "0");
    }
    EXPECT_FALSE(fs::exists(IniPath())) << "the storage writes only when told";
    IniFileStorage storage(m_dir.string());
    storage.WriteString(VersionPath, "0");
    EXPECT_TRUE(storage.Write());
    // Write takes effect once: this 1 never reaches the file, yet the second call still returns
    // the first one's true.
    storage.WriteString(VersionPath, "1");
    EXPECT_TRUE(storage.Write()) << "once: later calls give the first one's result";
    EXPECT_EQ(ReadBytes(IniPath()), "[Mainform]\r\nFormVersion=0\r\n\r\n");
    EXPECT_EQ(Listing(), "Kalmo.ini ");
}

TEST_F(IniFileStorageFileTest, ReplacesTheFileKeepingItsPermissionsAndWritesWhereALinkPoints) {
    const fs::path real = m_dir / "elsewhere" / "real.ini";
    fs::create_directory(real.parent_path());
    // The comment line and the blanks around "a = 1" are gone once written back.
    WriteBytes(real, "; mine\r\n[Other]\r\n a = 1 \r\n[Mainform]\r\nFormVersion=3\r\n");
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("elsewhere/real.ini", IniPath());
    // A trailing slash on the folder gives the same file name.
    IniFileStorage storage(m_dir.string() + "/");
    EXPECT_EQ(storage.FullFileName(), IniPath().string());
    EXPECT_EQ(storage.ReadString("mainform\\\\formversion"), "3");
    storage.WriteString(VersionPath, "0");
    ASSERT_TRUE(storage.Write()) << storage.WriteError();
    EXPECT_TRUE(fs::is_symlink(IniPath()));
    EXPECT_EQ(ReadBytes(real), "[Other]\r\na=1\r\n\r\n[Mainform]\r\nFormVersion=0\r\n\r\n");
    // The replaced file keeps rw-r-----, and the single entry left in elsewhere shows no temporary
    // file remains beside it.
    EXPECT_EQ(fs::status(real).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(std::distance(fs::directory_iterator(real.parent_path()), fs::directory_iterator()), 1);
}

// A link whose target does not exist yet is written where it points, as writing through it would; the link
// stays. Through a chain of links too.
TEST_F(IniFileStorageFileTest, ALinkToAMissingFileCreatesItsTarget) {
    fs::create_directory(m_dir / "elsewhere");
    // Chain: Kalmo.ini to elsewhere/second, then to the absolute elsewhere/real.ini, which does
    // not exist yet.
    fs::create_symlink("elsewhere/second", IniPath());
    fs::create_symlink(m_dir / "elsewhere" / "real.ini", m_dir / "elsewhere" / "second");
    IniFileStorage storage(m_dir.string());
    EXPECT_EQ(storage.ReadError(), "");
    storage.WriteString(VersionPath, "0");
    ASSERT_TRUE(storage.Write()) << storage.WriteError();
    EXPECT_TRUE(fs::is_symlink(IniPath()));
    EXPECT_TRUE(fs::is_symlink(m_dir / "elsewhere" / "second"));
    EXPECT_EQ(ReadBytes(m_dir / "elsewhere" / "real.ini"), "[Mainform]\r\nFormVersion=0\r\n\r\n");

    // A chain that never ends cannot be read, so it is left as it is.
    fs::remove(IniPath());
    // A link to itself makes reading fail with ELOOP.
    fs::create_symlink("Kalmo.ini", IniPath());
    IniFileStorage looping(m_dir.string());
    EXPECT_THAT(looping.ReadError(), HasSubstr(SystemErrorText(ELOOP)));
    looping.WriteString(VersionPath, "0");
    // Write still reports true but leaves the looping link as it stands.
    EXPECT_TRUE(looping.Write());
    EXPECT_EQ(fs::read_symlink(IniPath()), "Kalmo.ini");
}

enum class Unreadable { Folder, Pipe, NoReadPermission };

std::string UnreadableName(const testing::TestParamInfo<Unreadable>& param) {
    switch (param.param) {
    case Unreadable::Folder:
        return "Folder";
    case Unreadable::Pipe:
        return "Pipe";
    case Unreadable::NoReadPermission:
        return "NoReadPermission";
    }
    return "";
}

class UnreadableIniTest : public test::SettingsFolder, public testing::WithParamInterface<Unreadable> {};

// The user's settings in a file that cannot be read now must not be replaced by the designed values.
TEST_P(UnreadableIniTest, StartsWithTheDesignedValuesAndLeavesTheFileAlone) {
    switch (GetParam()) {
    case Unreadable::Folder:
        fs::create_directory(IniPath());
        WriteBytes(IniPath() / "inside", "x");
        break;
    case Unreadable::Pipe:
        ASSERT_EQ(::mkfifo(IniPath().c_str(), 0644), 0);
        break;
    case Unreadable::NoReadPermission:
        // Root can read without read permission, so this kind cannot fail for root.
        if (::geteuid() == 0) {
            GTEST_SKIP() << "root reads every file; the folder and the pipe cover root";
        }
        WriteBytes(IniPath(), OldFile);
        fs::permissions(IniPath(), fs::perms::owner_write);
        break;
    }
    {
        IniFileStorage storage(m_dir.string());
        EXPECT_TRUE(storage.Content().Empty());
        EXPECT_THAT(storage.ReadError(),
                    StartsWith("Einstellungsdatei " + IniPath().string() + " kann nicht gelesen werden. "));
        EXPECT_THAT(
            storage.ReadError(),
            HasSubstr(" — das Programm startet mit den vorgegebenen Werten, die Datei bleibt unverändert."));
        storage.WriteString(VersionPath, "0");
        // Write returns true, yet the designed values never replace the unreadable file, as the
        // checks below show.
        EXPECT_TRUE(storage.Write());
    }
    EXPECT_EQ(Listing(), "Kalmo.ini ");
    switch (GetParam()) {
    case Unreadable::Folder:
        EXPECT_EQ(ReadBytes(IniPath() / "inside"), "x");
        break;
    case Unreadable::Pipe:
        EXPECT_TRUE(fs::is_fifo(IniPath()));
        break;
    case Unreadable::NoReadPermission:
        // Read permission comes back only so the bytes can be compared.
        fs::permissions(IniPath(), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(ReadBytes(IniPath()), OldFile);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnreadableIniTest,
                         testing::Values(Unreadable::Folder, Unreadable::Pipe, Unreadable::NoReadPermission),
                         UnreadableName);

// A file size limit makes the writing fail part-way, as a full disk does, and it holds for root too.
TEST_F(IniFileStorageFileTest, AWriteFailingPartWayLeavesThePreviousFile) {
    WriteBytes(IniPath(), OldFile);
    IniFileStorage storage(m_dir.string());
    storage.WriteString(FolderPath, std::string(64 * 1024, 'n'));

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; ignored, the write
    // fails with EFBIG. Limit and handler are restored right after Write so the rest of the run
    // writes normally.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = storage.Write();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(storage.WriteError(), WriteFailure(IniPath(), EFBIG));
    EXPECT_EQ(ReadBytes(IniPath()), OldFile);
    // The failed write leaves neither changed bytes nor a leftover file.
    EXPECT_EQ(Listing(), "Kalmo.ini ");
}

enum class ReadOnly { Folder, File };

class ReadOnlyIniTest : public test::SettingsFolder, public testing::WithParamInterface<ReadOnly> {
protected:
    // Makes the target read-only in a way that stops root too: a read-only bind mount in a mount namespace of
    // this child process alone; for other users the permissions do. False when neither can be done here.
    static bool MakeReadOnly(const fs::path& target) {
        if (::geteuid() != 0) {
            return ::chmod(target.c_str(), fs::is_directory(target) ? 0555 : 0444) == 0;
        }
        // Root: a new mount namespace with mounts made private so nothing spreads back, then the
        // target bound on itself and remounted read-only.
        return ::unshare(CLONE_NEWNS) == 0 &&
               ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               ::mount(target.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
               ::mount(nullptr, target.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
};

TEST_P(ReadOnlyIniTest, WritingFailsAndKeepsThePreviousFile) {
    WriteBytes(IniPath(), OldFile);
    const fs::path target = GetParam() == ReadOnly::Folder ? m_dir : IniPath();
    // The child sends WriteError back through this pipe, since checks in a forked child do not
    // reach the parent's results.
    int errPipe[2];
    ASSERT_EQ(::pipe(errPipe), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Child exit code 77 means the target could not be made read-only, 1 that Write claimed
    // success, 0 the expected failure; _exit skips exit handlers and destructors copied from the
    // parent.
    if (child == 0) {
        if (!MakeReadOnly(target)) {
            ::_exit(77);
        }
        IniFileStorage storage(m_dir.string());
        storage.WriteString(FolderPath, "/neu");
        const bool written = storage.Write();
        [[maybe_unused]] const ssize_t sent =
            ::write(errPipe[1], storage.WriteError().data(), storage.WriteError().size());
        ::_exit(written ? 1 : 0);
    }
    ::close(errPipe[1]);
    std::string err;
    char buffer[512];
    // Reads until end of file, which comes once the child has exited, the parent's write end being
    // closed above.
    for (ssize_t count; (count = ::read(errPipe[0], buffer, sizeof buffer)) > 0;) {
        err.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(errPipe[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(target.c_str(), fs::is_directory(target) ? 0755 : 0644);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) {
        GTEST_SKIP() << "cannot make " << target << " read-only here";
    }
    // Exit code 0 means Write returned false, as it must.
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write was reported as done";
    EXPECT_THAT(err,
                StartsWith("Einstellungsdatei " + IniPath().string() + " kann nicht geschrieben werden. "));
    EXPECT_THAT(err, HasSubstr(" — die Einstellungen dieses Laufs gehen verloren, die bisherige Datei bleibt "
                               "unverändert."));
    EXPECT_EQ(ReadBytes(IniPath()), OldFile);
    EXPECT_EQ(Listing(), "Kalmo.ini ");
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReadOnlyIniTest, testing::Values(ReadOnly::Folder, ReadOnly::File),
                         [](const testing::TestParamInfo<ReadOnly>& param) {
                             return std::string(param.param == ReadOnly::Folder ? "Folder" : "File");
                         });

} // namespace
} // namespace kalmo
