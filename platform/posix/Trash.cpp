#include "platform/Trash.h"

#include "platform/FileIo.h"
#include "platform/FileReplace.h"
#include "platform/FileSystem.h"
#include "platform/MountInfo.h"
#include "platform/Utf8.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <pwd.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kalmo {
namespace {

// Names tried for one file before the trash counts as full of that name: Route.txt, Route.2.txt, ...
constexpr int MaxAttempts = 10000;
constexpr std::string_view InfoSuffix = ".trashinfo";

std::string FolderOf(const std::string& path) {
    const std::size_t start = BaseNameStart(path);
    if (start == 0) {
        return ".";
    }
    return start == 1 ? "/" : path.substr(0, start - 1);
}

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return home;
    }
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    return {};
}

// $XDG_DATA_HOME/Trash; a relative $XDG_DATA_HOME does not count, as the base directory rules say. Empty
// when the user has no home.
std::string HomeTrashPath() {
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome != nullptr && dataHome[0] == '/') {
        return JoinPath(dataHome, "Trash");
    }
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : JoinPath(home, ".local/share/Trash");
}

// The device that holds path, or would hold it once made: that of its nearest existing folder.
bool DeviceOfNearest(std::string path, dev_t& device) {
    for (;;) {
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0) {
            device = info.st_dev;
            return true;
        }
        if (errno != ENOENT || path == "/" || path == ".") {
            return false;
        }
        path = FolderOf(path);
    }
}

// Makes the folder for its owner alone, as the trash's folders are, unless a folder of that name exists. The
// mode is given to mkdir only: a FAT drive refuses a later chmod, and has nothing to keep it in anyway.
int MakeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        return errno;
    }
    return 0;
}

// The folder with any parents that are missing, links followed: the home trash may be a link the user made.
int MakeFolders(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    }
    if (errno != ENOENT) {
        return errno;
    }
    if (const std::string parent = FolderOf(path); parent != path) {
        if (const int error = MakeFolders(parent); error != 0) {
            return error;
        }
    }
    if (const int error = MakeFolder(path); error != 0) {
        return error;
    }
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

// A folder of a trash on a shared file system, made when missing. What is there already must be a folder of
// this user's and no link: a link or a folder someone else made could hand what is trashed to others.
int MakeOwnFolder(const std::string& path) {
    if (const int error = MakeFolder(path); error != 0) {
        return error;
    }
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return errno;
    }
    if (S_ISLNK(info.st_mode) || info.st_uid != ::getuid()) {
        return EACCES;
    }
    return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

int MakeTrashFolders(const std::string& trash) {
    for (const char* folder : {"files", "info"}) {
        if (const int error = MakeOwnFolder(JoinPath(trash, folder)); error != 0) {
            return error;
        }
    }
    return 0;
}

// The trash of the file system mounted at topdir: .Trash/<uid> where the administrator made .Trash for
// everyone (a folder, no link, with the sticky bit, so that nobody removes another's folder), otherwise, or
// when that one cannot be used, .Trash-<uid>.
int TopdirTrash(const std::string& topdir, std::string& trash) {
    const std::string uid = std::to_string(::getuid());
    const std::string shared = JoinPath(topdir, ".Trash");
    struct stat info {};
    if (::lstat(shared.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) != 0) {
        trash = JoinPath(shared, uid);
        if (MakeOwnFolder(trash) == 0 && MakeTrashFolders(trash) == 0) {
            return 0;
        }
    }
    trash = JoinPath(topdir, ".Trash-" + uid);
    if (const int error = MakeOwnFolder(trash); error != 0) {
        return error;
    }
    return MakeTrashFolders(trash);
}

bool IsBelow(const std::string& path, const std::string& folder) {
    if (folder == "/") {
        return true;
    }
    return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

// The mount point of the file system that holds folder (a real path: no link, no "." or ".."): the longest
// mount point in the table that it lies below; of equal ones the last, which covers those mounted before.
// Without the table, the highest folder above it on the same device.
std::string MountPointOf(const std::string& folder) {
    std::string table;
    if (ReadRegularFile("/proc/self/mountinfo", table) == 0) {
        const MountEntry* best = nullptr;
        const std::vector<MountEntry> entries = ParseMountInfo(table);
        for (const MountEntry& entry : entries) {
            if (IsBelow(folder, entry.mountPoint) &&
                (best == nullptr || entry.mountPoint.size() >= best->mountPoint.size())) {
                best = &entry;
            }
        }
        if (best != nullptr) {
            return best->mountPoint;
        }
    }
    struct stat start {};
    if (::stat(folder.c_str(), &start) != 0) {
        return folder;
    }
    std::string top = folder;
    while (top != "/") {
        const std::string parent = FolderOf(top);
        struct stat info {};
        if (::stat(parent.c_str(), &info) != 0 || info.st_dev != start.st_dev) {
            break;
        }
        top = parent;
    }
    return top;
}

// The old place as the info file holds it: its bytes with everything but the letters, digits, "/" and the
// marks that a URL's path takes as they are written as %XX.
std::string PercentEncoded(std::string_view path) {
    constexpr std::string_view Kept = "-_.!~*'()/:@&=+$,";
    constexpr char Hex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(path.size());
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
            (byte != 0 && Kept.find(c) != std::string_view::npos)) {
            encoded.push_back(c);
        } else {
            encoded.push_back('%');
            encoded.push_back(Hex[byte >> 4]);
            encoded.push_back(Hex[byte & 0xF]);
        }
    }
    return encoded;
}

std::string LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// The name the file gets in the trash at that attempt: its own, then with a number before its extension
// ("Route.2.txt"). A name too long for its info file's name to fit is cut at a character; the info file
// keeps the whole name.
std::string TrashName(std::string_view name, int attempt) {
    std::string number;
    if (attempt > 1) {
        number = '.';
        number += std::to_string(attempt);
    }
    const std::size_t room = NAME_MAX - InfoSuffix.size() - number.size();
    std::string base(name);
    if (base.size() > room) {
        std::size_t cut = room;
        while (cut > 0 && utf8::IsContinuation(static_cast<unsigned char>(base[cut]))) {
            --cut;
        }
        base.resize(cut);
    }
    std::size_t dot = base.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        dot = base.size();
    }
    return base.insert(dot, number);
}

// rename() that never replaces a file of the new name. A file system that cannot be asked so (some FUSE ones)
// is looked at first.
int RenameWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    struct stat info {};
    if (::lstat(to.c_str(), &info) == 0) {
        return EEXIST;
    }
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Moves the file at path into trash under the first free name. The info file is made first, with O_EXCL,
// which claims the name against another program trashing a file of that name at the same moment; a file left
// in files/ without its info file keeps its name too.
int MoveInto(const std::string& trash, const std::string& path, std::string_view name,
             const std::string& oldPlace) {
    const std::string info =
        "[Trash Info]\nPath=" + PercentEncoded(oldPlace) + "\nDeletionDate=" + LocalTimeNow() + "\n";
    for (int attempt = 1; attempt <= MaxAttempts; ++attempt) {
        const std::string trashName = TrashName(name, attempt);
        const std::string infoPath = JoinPath(trash, "info/" + trashName + std::string(InfoSuffix));
        const int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return errno;
        }
        int error = WriteAll(fd, info) ? 0 : errno;
        if (!CloseFile(fd) && error == 0) {
            error = errno;
        }
        if (error == 0) {
            error = RenameWithoutReplacing(path, JoinPath(trash, "files/" + trashName));
        }
        if (error == 0) {
            return 0;
        }
        ::unlink(infoPath.c_str());
        if (error != EEXIST) {
            return error;
        }
    }
    return EEXIST;
}

} // namespace

int MoveToTrash(const std::string& path) {
    struct stat file {};
    if (::lstat(path.c_str(), &file) != 0) {
        return errno;
    }
    const std::string name = path.substr(BaseNameStart(path));
    if (name.empty() || name == "." || name == "..") {
        return EINVAL;
    }
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(FolderOf(path).c_str(), nullptr),
                                                           &std::free);
    if (real == nullptr) {
        return errno;
    }
    const std::string folder = real.get();
    const std::string oldPlace = JoinPath(folder, name);

    const std::string homeTrash = HomeTrashPath();
    dev_t homeDevice = 0;
    if (!homeTrash.empty() && DeviceOfNearest(homeTrash, homeDevice) && homeDevice == file.st_dev) {
        for (const char* folderName : {"files", "info"}) {
            if (const int error = MakeFolders(JoinPath(homeTrash, folderName)); error != 0) {
                return error;
            }
        }
        return MoveInto(homeTrash, path, name, oldPlace);
    }
    // Another file system: its own trash, which holds the old place relative to its mount point, so that it
    // stays right wherever the drive is mounted next time.
    const std::string topdir = MountPointOf(folder);
    std::string trash;
    if (const int error = TopdirTrash(topdir, trash); error != 0) {
        return error;
    }
    return MoveInto(trash, path, name, oldPlace.substr(topdir == "/" ? 1 : topdir.size() + 1));
}

} // namespace kalmo
