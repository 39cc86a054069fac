/*
 * Tests how SettingsLocation picks the settings folder from the values of XDG_CONFIG_HOME and
 * HOME, and how IniFileStorage creates the folders and the file at the first write. A table covers
 * set, unset, empty, relative and slash-ended values; a parameterised fixture sets the process
 * umask around one storage write and restores it before checking modes. Further tests cover the
 * folder beside the program, where the umask decides, and a missing or unknown home, where nothing
 * may be created and an error text is expected instead.
 */
#include "settings/SettingsLocation.h"

#include "platform/SystemError.h"
#include "settings/IniFileStorage.h"
#include "tests/settings/SettingsFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace kalmo {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr const char* VersionPath = "Mainform\\\\FormVersion";
// The exact message expected whenever neither value names an absolute path.
constexpr const char* Unknown =
    "Der Ordner der Einstellungsdatei Kalmo.ini ist unbekannt: weder XDG_CONFIG_HOME "
    "noch HOME nennt einen absoluten Pfad — das Programm startet mit den vorgegebenen "
    "Werten, die Einstellungen dieses Laufs werden nicht gespeichert.";

TEST(SettingsLocationTest, FollowsTheXdgBaseDirectories) {
    // configHome is the first of the two folders expected in createdAtFirstWrite, folder the
    // second.
    struct Case {
        const char* xdgConfigHome; // nullptr: unset
        const char* home;
        const char* folder; // nullptr: no folder, the error instead
        const char* configHome;
    };
    // An absolute XDG_CONFIG_HOME is used as is, a trailing slash kept in configHome but not
    // doubled in folder; an empty, relative or "~/"-started one falls back to HOME plus
    // "/.config", HOME "/home/u/" giving "/home/u/.config" and HOME "/" giving "/.config"; a
    // relative HOME such as "home/u" gives the error.
    for (const Case& c : {
             Case{"/srv/u/cfg", "/home/u", "/srv/u/cfg/kalmo", "/srv/u/cfg"},
             Case{"/srv/u/cfg/", "/home/u", "/srv/u/cfg/kalmo", "/srv/u/cfg/"},
             Case{nullptr, "/home/u", "/home/u/.config/kalmo", "/home/u/.config"},
             Case{"", "/home/u", "/home/u/.config/kalmo", "/home/u/.config"},
             Case{"cfg", "/home/u", "/home/u/.config/kalmo", "/home/u/.config"},
             Case{"~/cfg", "/home/u/", "/home/u/.config/kalmo", "/home/u/.config"},
             Case{"/srv/u/cfg", nullptr, "/srv/u/cfg/kalmo", "/srv/u/cfg"},
             Case{nullptr, "/", "/.config/kalmo", "/.config"},
             Case{nullptr, nullptr, nullptr, nullptr},
             Case{"", "", nullptr, nullptr},
             Case{"cfg", "home/u", nullptr, nullptr},
         }) {
        SCOPED_TRACE(std::string("XDG_CONFIG_HOME=") + (c.xdgConfigHome ? c.xdgConfigHome : "(unset)") +
                     " HOME=" + (c.home ? c.home : "(unset)"));
        // The values are passed in, so the test never changes the process environment.
        const SettingsLocation location = SettingsLocation::InUserConfig(c.xdgConfigHome, c.home);
        if (c.folder == nullptr) {
            EXPECT_EQ(location.folder, "");
            EXPECT_THAT(location.createdAtFirstWrite, IsEmpty());
            EXPECT_EQ(location.error, Unknown);
        } else {
            EXPECT_EQ(location.folder, c.folder);
            // The config home comes before the kalmo folder, parent before child.
            EXPECT_THAT(location.createdAtFirstWrite, ElementsAre(c.configHome, c.folder));
            EXPECT_TRUE(location.OwnerOnly());
            EXPECT_EQ(location.error, "");
        }
    }
}

TEST(SettingsLocationTest, BesideTheProgramNothingIsMadeForTheUserAlone) {
    const SettingsLocation location = SettingsLocation::BesideProgram();
    // BesideProgram gives the folder of the running test program, seen by the test binary lying in
    // it.
    EXPECT_TRUE(fs::is_regular_file(fs::path(location.folder) / "kalmo_settings_tests"));
    EXPECT_FALSE(location.OwnerOnly());
}

// The settings are written under a umask that would allow more than the user alone, and under one that would
// not even let the owner write.
class SettingsFirstWriteTest : public test::SettingsFolder, public testing::WithParamInterface<mode_t> {
protected:
    // lstat reports a link itself rather than its target; the mask keeps the permission bits and
    // drops the file type.
    static mode_t Mode(const fs::path& path) {
        struct stat info {};
        EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
        return info.st_mode & 07777;
    }
    static bool Write(const SettingsLocation& location, std::string& error) {
        // The umask belongs to the whole process, so it is restored right after the write, before
        // any check can end the test.
        const mode_t saved = ::umask(GetParam());
        IniFileStorage storage(location);
        // A file that does not exist yet is no read error.
        EXPECT_EQ(storage.ReadError(), "");
        storage.WriteString(VersionPath, "0");
        const bool written = storage.Write();
        ::umask(saved);
        error = storage.WriteError();
        return written;
    }
};

TEST_P(SettingsFirstWriteTest, MakesTheFolderAndTheFileForTheUserAlone) {
    const fs::path home = m_dir / "home";
    fs::create_directory(home);
    const SettingsLocation location = SettingsLocation::InUserConfig(nullptr, home.c_str());
    std::string error;
    ASSERT_TRUE(Write(location, error)) << error;
    const fs::path file = home / ".config" / "kalmo" / "Kalmo.ini";
    EXPECT_EQ(ReadBytes(file), "[Mainform]\r\nFormVersion=0\r\n\r\n");
    // 0700 and 0600 whatever the umask: 0000 would allow 0777, and 0277 would leave the owner only
    // 0500 on a folder.
    EXPECT_EQ(Mode(home / ".config"), 0700u);
    EXPECT_EQ(Mode(home / ".config" / "kalmo"), 0700u);
    EXPECT_EQ(Mode(file), 0600u);
    // One entry only: no temporary file remains beside the written file.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

// The user's own folders and file keep what the user gave them; a file replaced by the rename keeps its
// mode, 0600 too.
TEST_P(SettingsFirstWriteTest, KeepsThePermissionsOfWhatExists) {
    const fs::path config = m_dir / "cfg";
    fs::create_directory(config);
    ::chmod(config.c_str(), 0755);
    // HOME is never used here, since XDG_CONFIG_HOME is absolute.
    const SettingsLocation location = SettingsLocation::InUserConfig(config.c_str(), "/nowhere");
    std::string error;
    // The second round overwrites the file left by the first, so each mode is checked on a file
    // made by the test.
    for (const mode_t mode : {0640u, 0600u}) {
        SCOPED_TRACE(mode);
        fs::create_directories(config / "kalmo");
        WriteBytes(config / "kalmo" / "Kalmo.ini", "[Mainform]\r\nFormVersion=3\r\n");
        ::chmod((config / "kalmo" / "Kalmo.ini").c_str(), mode);
        struct stat before {};
        ::stat((config / "kalmo" / "Kalmo.ini").c_str(), &before);
        ASSERT_TRUE(Write(location, error)) << error;
        struct stat after {};
        ::stat((config / "kalmo" / "Kalmo.ini").c_str(), &after);
        // A new inode shows the file was replaced by a new one, not rewritten in place.
        EXPECT_NE(before.st_ino, after.st_ino) << "replaced by a rename";
        EXPECT_EQ(ReadBytes(config / "kalmo" / "Kalmo.ini"), "[Mainform]\r\nFormVersion=0\r\n\r\n");
        // The replacement takes the old file's mode, so 0640 stays 0640 although new files get
        // 0600.
        EXPECT_EQ(Mode(config / "kalmo" / "Kalmo.ini"), mode);
    }
    EXPECT_EQ(Mode(config), 0755u);
}

INSTANTIATE_TEST_SUITE_P(Umasks, SettingsFirstWriteTest, testing::Values(0000, 0022, 0277),
                         [](const testing::TestParamInfo<mode_t>& param) {
                             // Prints the mask as three octal digits: 0277 gives 2, 7 and 7, the
                             // name "Umask277".
                             return "Umask" + std::to_string(param.param / 0100) +
                                    std::to_string(param.param / 010 % 010) +
                                    std::to_string(param.param % 010);
                         });

class NoSettingsFolderTest : public test::SettingsFolder {};

// Beside the program the umask decides, as it always has.
TEST_F(NoSettingsFolderTest, BesideTheProgramANewFileTakesTheUmask) {
    // 0022 should give 0644, 0077 should give 0600.
    for (const mode_t mask : {0022u, 0077u}) {
        SCOPED_TRACE(mask);
        const mode_t saved = ::umask(mask);
        // Built on a plain folder, not a user config location, so no owner-only rule applies.
        IniFileStorage storage(m_dir.string());
        storage.WriteString(VersionPath, "0");
        const bool written = storage.Write();
        ::umask(saved);
        ASSERT_TRUE(written) << storage.WriteError();
        struct stat info {};
        ASSERT_EQ(::stat(IniPath().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0666 & ~mask);
        // Removed so that the next mask creates the file anew instead of replacing it.
        fs::remove(IniPath());
    }
}

// A home that does not exist is no place to make one; without any home there is no file at all, and the
// user is told so instead of finding the settings of a run lost without a word.
TEST_F(NoSettingsFolderTest, NothingIsMadeOutsideAHomeThatExists) {
    const fs::path home = m_dir / "gone";
    IniFileStorage missingHome(SettingsLocation::InUserConfig(nullptr, home.c_str()));
    EXPECT_EQ(missingHome.ReadError(), "");
    missingHome.WriteString(VersionPath, "0");
    // The home was never created, so the write fails with ENOENT rather than making it.
    EXPECT_FALSE(missingHome.Write());
    EXPECT_EQ(missingHome.WriteError(), "Einstellungsdatei " + (home / ".config/kalmo/Kalmo.ini").string() +
                                            " kann nicht geschrieben werden. " + SystemErrorText(ENOENT) +
                                            " — die Einstellungen dieses Laufs gehen verloren, die bisherige "
                                            "Datei bleibt unverändert.");
    EXPECT_FALSE(fs::exists(home));

    // Started in this folder, the program must not fall back on it.
    const fs::path started = fs::current_path();
    // The current folder is this test's folder so that a file written relative to it would show in
    // the listing; it is restored before any check on the listing.
    fs::current_path(m_dir);
    {
        IniFileStorage noHome(SettingsLocation::InUserConfig(nullptr, nullptr));
        EXPECT_EQ(noHome.ReadError(), Unknown);
        EXPECT_TRUE(noHome.Content().Empty());
        noHome.WriteString(VersionPath, "0");
        // With no folder at all, Write succeeds without writing anything, and the reason was given
        // already as the read error.
        EXPECT_TRUE(noHome.Write());
        EXPECT_THAT(noHome.WriteError(), IsEmpty());
    }
    fs::current_path(started);
    // Empty listing: nothing was written in the current folder.
    EXPECT_EQ(Listing(), "");
}

} // namespace
} // namespace kalmo
