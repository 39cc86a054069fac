#include "platform/Trash.h"

#include "tests/support/FileContent.h"
#include "tests/support/TempFolder.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#ifndef _WIN32
#include "tests/support/FatDrive.h"

#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#else
#include <cstdlib>
#include <windows.h>
#endif

namespace kalmo {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

#ifndef _WIN32

std::string LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

unsigned Mode(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A user's home and route folder in a temporary folder, with HOME and XDG_DATA_HOME pointing into it while a
// test runs; other file systems are mounted in it (the test program has a mount namespace of its own).
class TrashTest : public testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"HOME", "XDG_DATA_HOME"}) {
            const char* value = std::getenv(name);
            m_saved.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        }
        m_root = fs::canonical(m_temp.Path());
        fs::create_directory(Home());
        ::setenv("HOME", Home().c_str(), 1);
        ::unsetenv("XDG_DATA_HOME");
    }
    void TearDown() override {
        for (const auto& [name, value] : m_saved) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        for (const fs::path& mountPoint : m_mounts) {
            ::umount2(mountPoint.c_str(), MNT_DETACH);
        }
    }

    fs::path Home() const { return m_root / "home"; }
    fs::path HomeTrash() const { return Home() / ".local/share/Trash"; }

    // A file with its own name as content, in folder (made when missing).
    fs::path MakeFile(const fs::path& folder, const std::string& name) {
        fs::create_directories(folder);
        WriteFile(folder / name, name);
        return folder / name;
    }

    // A tmpfs at root/name, as another drive; a test that cannot mount one is skipped.
    std::optional<fs::path> MountOtherDrive(const std::string& name) {
        const fs::path mountPoint = m_root / name;
        fs::create_directory(mountPoint);
        if (::mount("kalmo-test", mountPoint.c_str(), "tmpfs", 0, "mode=0755") != 0) {
            return std::nullopt;
        }
        m_mounts.push_back(mountPoint);
        return mountPoint;
    }

    // Trashes the file and checks what the trash at trash holds then: the file's bytes under trashName, and
    // its info file byte for byte, with oldPlace as the old place and the time of the call.
    void ExpectTrashed(const fs::path& file, const fs::path& trash, const std::string& trashName,
                       const std::string& oldPlace) {
        const std::string content = ReadFile(file);
        const std::string before = LocalTimeNow();
        ASSERT_EQ(MoveToTrash(file.string()), 0) << file;
        const std::string after = LocalTimeNow();
        EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << file;
        EXPECT_EQ(ReadFile(trash / "files" / trashName), content) << trashName;
        const std::string info = ReadFile(trash / "info" / (trashName + ".trashinfo"));
        const std::string head = "[Trash Info]\nPath=" + oldPlace + "\nDeletionDate=";
        ASSERT_EQ(info.size(), head.size() + 20) << info;
        EXPECT_EQ(info.substr(0, head.size()), head);
        const std::string date = info.substr(head.size(), 19);
        EXPECT_TRUE(before <= date && date <= after) << date << " not within " << before << " and " << after;
        EXPECT_EQ(info.back(), '\n');
        EXPECT_EQ(Mode(trash / "info" / (trashName + ".trashinfo")) & 077, 0u) << "readable by others";
    }

    fs::path m_root;

private:
    test::TempFolder m_temp{"kalmo-trash-"};
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
    std::vector<fs::path> m_mounts;
};

// The info files' paths below are the temporary folder's as they are: it must need no percent signs.
bool PlainPath(const fs::path& path) {
    return path.string().find_first_not_of(
               "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/-_.") == std::string::npos;
}

struct DataHomeCase {
    const char* label;
    std::optional<std::string> xdgDataHome; // "ROOT/" stands for the test's folder
    std::string trash;                      // below the test's folder
};

void PrintTo(const DataHomeCase& c, std::ostream* os) {
    *os << c.label;
}

class HomeTrashTest : public TrashTest, public testing::WithParamInterface<DataHomeCase> {};

TEST_P(HomeTrashTest, FileGoesToTheHomeTrash) {
    const DataHomeCase& c = GetParam();
    ASSERT_TRUE(PlainPath(m_root)) << m_root;
    if (c.xdgDataHome) {
        const std::string value = c.xdgDataHome->starts_with("ROOT/")
                                      ? (m_root / c.xdgDataHome->substr(5)).string()
                                      : *c.xdgDataHome;
        ::setenv("XDG_DATA_HOME", value.c_str(), 1);
    }
    const fs::path trash = m_root / c.trash;
    const fs::path file = MakeFile(m_root / "Weglisten", "Route.txt");
    ExpectTrashed(file, trash, "Route.txt", (m_root / "Weglisten/Route.txt").string());
    // Every folder made on the way is the user's alone.
    for (fs::path folder = trash / "files"; folder != m_root; folder = folder.parent_path()) {
        if (folder != Home()) {
            EXPECT_EQ(Mode(folder), 0700u) << folder;
        }
    }
    EXPECT_EQ(Mode(trash / "info"), 0700u);
}

INSTANTIATE_TEST_SUITE_P(Table, HomeTrashTest,
                         testing::Values(DataHomeCase{"Unset", std::nullopt, "home/.local/share/Trash"},
                                         DataHomeCase{"Empty", "", "home/.local/share/Trash"},
                                         DataHomeCase{"Relative", "data", "home/.local/share/Trash"},
                                         DataHomeCase{"Absolute", "ROOT/data", "data/Trash"}));

// The old place is written with every byte that a URL's path does not take as it is as %XX: blanks, umlauts
// (their UTF-8 bytes, or a Latin-1 byte as it is), "%", "#", "?", ";".
TEST_F(TrashTest, OldPlacePercentEncoded) {
    ASSERT_TRUE(PlainPath(m_root)) << m_root;
    const fs::path folder = m_root / "Wege und Ziele";
    const std::string encodedFolder = m_root.string() + "/Wege%20und%20Ziele/";
    const std::pair<std::string, std::string> names[] = {
        {"Tour am Rhein \303\234ber Bingen.txt", "Tour%20am%20Rhein%20%C3%9Cber%20Bingen.txt"},
        {"Gr\374n.txt", "Gr%FCn.txt"},
        {"50% Weg #2; wohin?.txt", "50%25%20Weg%20%232%3B%20wohin%3F.txt"},
        {"a-b_c.d!~*'():@&=+$,.txt", "a-b_c.d!~*'():@&=+$,.txt"},
    };
    for (const auto& [name, encoded] : names) {
        SCOPED_TRACE(name);
        ExpectTrashed(MakeFile(folder, name), HomeTrash(), name, encodedFolder + encoded);
    }
}

// A name that is taken in the trash, by an info file or by a file left there without one, is passed over:
// nothing in the trash is replaced.
TEST_F(TrashTest, TakenNamesGetANumber) {
    const fs::path files = HomeTrash() / "files";
    const fs::path info = HomeTrash() / "info";
    fs::create_directories(files);
    fs::create_directories(info);
    WriteFile(files / "Route.3.txt", "left without info");
    WriteFile(info / "Route.4.txt.trashinfo", "left without file");
    const std::pair<std::string, std::string> trashed[] = {
        {"Route.txt", "Route.txt"}, {"Route.txt", "Route.2.txt"}, {"Route.txt", "Route.5.txt"},
        {"Liste", "Liste"},         {"Liste", "Liste.2"},         {".hidden", ".hidden"},
        {".hidden", ".hidden.2"},   {"a.tar.gz", "a.tar.gz"},     {"a.tar.gz", "a.tar.2.gz"},
    };
    int folderNumber = 0;
    for (const auto& [name, trashName] : trashed) {
        SCOPED_TRACE(trashName);
        const fs::path folder = m_root / ("Ordner" + std::to_string(++folderNumber));
        ExpectTrashed(MakeFile(folder, name), HomeTrash(), trashName, (folder / name).string());
    }
    EXPECT_EQ(ReadFile(files / "Route.3.txt"), "left without info");
    EXPECT_EQ(ReadFile(info / "Route.4.txt.trashinfo"), "left without file");
}

// A name so long that its info file's name would pass 255 bytes lies in the trash under a shorter one, cut at
// a character; the info file keeps the whole name.
TEST_F(TrashTest, LongNameCutAtACharacter) {
    ASSERT_TRUE(PlainPath(m_root)) << m_root;
    std::string name;
    while (name.size() < 250) {
        name += "\303\244"; // ä
    }
    const fs::path file = MakeFile(m_root / "Weglisten", name);
    std::string encoded;
    for (std::size_t i = 0; i < name.size(); i += 2) {
        encoded += "%C3%A4";
    }
    ExpectTrashed(file, HomeTrash(), name.substr(0, 244), m_root.string() + "/Weglisten/" + encoded);
}

TEST_F(TrashTest, MissingFileFails) {
    EXPECT_EQ(MoveToTrash((m_root / "fehlt.txt").string()), ENOENT);
    EXPECT_EQ(MoveToTrash((m_root / "fehlt/Route.txt").string()), ENOENT);
    EXPECT_FALSE(fs::exists(HomeTrash()));
}

struct OtherDriveCase {
    const char* label;
    std::function<void(const fs::path& topdir)> prepare;
    std::string trash; // below the drive; empty: the call fails with error, and the file stays
    int error;
};

void PrintTo(const OtherDriveCase& c, std::ostream* os) {
    *os << c.label;
}

class OtherDriveTrashTest : public TrashTest, public testing::WithParamInterface<OtherDriveCase> {};

// A file on another file system goes to that one's own trash at its mount point (its name holds a blank,
// which the mount table writes as \040), with the old place relative to it; never into the home's trash.
TEST_P(OtherDriveTrashTest, FileStaysOnItsDrive) {
    const OtherDriveCase& c = GetParam();
    const std::optional<fs::path> drive = MountOtherDrive("usb stick");
    if (!drive) {
        GTEST_SKIP() << "mounting a tmpfs needs root";
    }
    c.prepare(*drive);
    const fs::path file = MakeFile(*drive / "Wege", "Route 1.txt");
    const std::string uid = std::to_string(::getuid());
    if (c.trash.empty()) {
        EXPECT_EQ(MoveToTrash(file.string()), c.error);
        EXPECT_EQ(ReadFile(file), "Route 1.txt");
    } else {
        std::string trash = c.trash;
        trash.replace(trash.find("UID"), 3, uid);
        ExpectTrashed(file, *drive / trash, "Route 1.txt", "Wege/Route%201.txt");
        EXPECT_EQ(Mode(*drive / trash), 0700u);
        EXPECT_EQ(Mode(*drive / trash / "files"), 0700u);
    }
    EXPECT_FALSE(fs::exists(Home() / ".local"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, OtherDriveTrashTest,
    testing::Values(
        OtherDriveCase{"OwnTrash", [](const fs::path&) {}, ".Trash-UID", 0},
        OtherDriveCase{"SharedTrash",
                       [](const fs::path& top) {
                           fs::create_directory(top / ".Trash");
                           fs::permissions(top / ".Trash", fs::perms::all | fs::perms::sticky_bit);
                       },
                       ".Trash/UID", 0},
        // Without the sticky bit anyone could remove another's folder in it: not used.
        OtherDriveCase{"SharedTrashWithoutStickyBit",
                       [](const fs::path& top) {
                           fs::create_directory(top / ".Trash");
                           fs::permissions(top / ".Trash", fs::perms::all);
                       },
                       ".Trash-UID", 0},
        OtherDriveCase{"SharedTrashALink",
                       [](const fs::path& top) {
                           fs::create_directory(top / "elsewhere");
                           fs::permissions(top / "elsewhere", fs::perms::all | fs::perms::sticky_bit);
                           fs::create_directory_symlink(top / "elsewhere", top / ".Trash");
                       },
                       ".Trash-UID", 0},
        OtherDriveCase{
            "OwnTrashAFile",
            [](const fs::path& top) { WriteFile(top / (".Trash-" + std::to_string(::getuid())), ""); }, "",
            ENOTDIR},
        // Another user's folder, or a link, under the user's name: what is trashed would be theirs to read.
        OtherDriveCase{"OwnTrashSomeoneElses",
                       [](const fs::path& top) {
                           const fs::path trash = top / (".Trash-" + std::to_string(::getuid()));
                           fs::create_directory(trash);
                           ASSERT_EQ(::chown(trash.c_str(), ::getuid() + 1, ::getgid()), 0);
                       },
                       "", EACCES},
        OtherDriveCase{"OwnTrashALink",
                       [](const fs::path& top) {
                           fs::create_directory(top / "elsewhere");
                           fs::create_directory_symlink(top / "elsewhere",
                                                        top / (".Trash-" + std::to_string(::getuid())));
                       },
                       "", EACCES}));

// Where no trash can be had the file stays: a read-only drive, or one where the user may not make a trash
// (the drive's top folder is root's, the user another one, whose home is on the home's file system).
TEST_F(TrashTest, NoTrashToBeHadKeepsTheFile) {
    const std::optional<fs::path> readOnly = MountOtherDrive("cd");
    const std::optional<fs::path> foreign = MountOtherDrive("shared");
    if (!readOnly || !foreign) {
        GTEST_SKIP() << "mounting a tmpfs needs root";
    }
    const fs::path readOnlyFile = MakeFile(*readOnly / "Wege", "Route.txt");
    ASSERT_EQ(::mount(nullptr, readOnly->c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    EXPECT_EQ(MoveToTrash(readOnlyFile.string()), EROFS);
    EXPECT_EQ(ReadFile(readOnlyFile), "Route.txt");

    const fs::path foreignFile = MakeFile(*foreign / "Wege", "Route.txt");
    fs::permissions(*foreign / "Wege", fs::perms::all);
    fs::permissions(m_root, fs::perms::all);
    fs::permissions(Home(), fs::perms::all);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        constexpr uid_t Nobody = 65534;
        if (::setresgid(Nobody, Nobody, Nobody) != 0 || ::setresuid(Nobody, Nobody, Nobody) != 0) {
            ::_exit(255);
        }
        ::_exit(MoveToTrash(foreignFile.string()));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), EACCES);
    EXPECT_EQ(ReadFile(foreignFile), "Route.txt");
    EXPECT_FALSE(fs::exists(Home() / ".local"));
}

// A navigator's FAT card through FUSE: its own trash on the card, where a file left without its info file is
// not replaced either.
TEST_F(TrashTest, FatDrive) {
    if (const std::string why = test::FatDrivesUnavailable(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    test::FatDrive drive(m_root / "card");
    drive.Prepare({"ITN", "ITN/Alt"}, {"ITN/Route.itn", "ITN/Alt/Route.itn"});
    drive.Mount();
    const fs::path trash = drive.MountPoint() / (".Trash-" + std::to_string(::getuid()));
    ExpectTrashed(drive.Path("ITN/Route.itn"), trash, "Route.itn", "ITN/Route.itn");
    fs::remove(trash / "info/Route.itn.trashinfo");
    ExpectTrashed(drive.Path("ITN/Alt/Route.itn"), trash, "Route.2.itn", "ITN/Alt/Route.itn");
    EXPECT_EQ(ReadFile(trash / "files/Route.itn"), "ITN/Route.itn\r\n");
    EXPECT_FALSE(fs::exists(Home() / ".local"));
}

#else

// Under Wine the folder that holds its trash (the desktop's trash of the user) as a Windows path; empty on
// Windows.
fs::path WineTrashFiles() {
    using DosFileNameFn = wchar_t*(__cdecl*)(const char*);
    const auto dosFileName = reinterpret_cast<DosFileNameFn>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
    if (dosFileName == nullptr) {
        return {};
    }
    std::string dataHome;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
        dataHome = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr) {
        dataHome = std::string(home) + "/.local/share";
    }
    wchar_t* dos = dosFileName((dataHome + "/Trash/files").c_str());
    fs::path folder = dos != nullptr ? fs::path(dos) : fs::path();
    ::HeapFree(::GetProcessHeap(), 0, dos);
    return folder;
}

// The Recycle Bin: the file is gone from its folder, the call says so, and under Wine it lies in Wine's trash
// (it was not deleted outright).
TEST(TrashTest, FileLeavesItsFolder) {
    test::TempFolder folder("kalmo-trash-");
    const std::string name = "Route " + folder.Path().filename().string() + ".txt"; // no other run's
    const fs::path file = folder.Path() / name;
    WriteFile(file, "Route");
    EXPECT_EQ(MoveToTrash(file.string()), 0);
    EXPECT_FALSE(fs::exists(file));
    if (const fs::path trash = WineTrashFiles(); !trash.empty()) {
        EXPECT_EQ(ReadFile(trash / name), "Route") << trash / name;
        std::error_code ignored;
        fs::remove(trash / name, ignored);
        fs::remove(trash.parent_path() / "info" / (name + ".trashinfo"), ignored);
    }
}

TEST(TrashTest, MissingFileFails) {
    test::TempFolder folder("kalmo-trash-");
    EXPECT_EQ(MoveToTrash((folder.Path() / "fehlt.txt").string()), ENOENT);
    EXPECT_EQ(MoveToTrash((folder.Path() / "fehlt" / "Route.txt").string()), ENOENT);
}

// The shell would take "*" and "?" as wildcards and put every file they match into the Recycle Bin.
TEST(TrashTest, WildcardsNameNoFile) {
    test::TempFolder folder("kalmo-trash-");
    WriteFile(folder.Path() / "a1.txt", "1");
    WriteFile(folder.Path() / "a2.txt", "2");
    EXPECT_EQ(MoveToTrash((folder.Path() / "a*.txt").string()), ENOENT);
    EXPECT_EQ(MoveToTrash((folder.Path() / "a?.txt").string()), ENOENT);
    EXPECT_TRUE(fs::exists(folder.Path() / "a1.txt"));
    EXPECT_TRUE(fs::exists(folder.Path() / "a2.txt"));
}

#endif

} // namespace
} // namespace kalmo
