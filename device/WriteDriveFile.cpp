#include "device/WriteDriveFile.h"

#include "platform/DriveFolder.h"
#include "platform/FileIo.h"
#include "platform/FileSearch.h"
#include "platform/FileSystem.h"
#include "platform/QuietDriveErrors.h"
#include "platform/SystemError.h"
#include "platform/Utf8.h"

#include <array>
#include <cerrno>
#include <string_view>

namespace kalmo {
namespace {

// FAT keeps at most 255 UTF-16 units of a name.
constexpr std::size_t LongestName = 255;
#ifdef _WIN32
// MAX_PATH less its closing zero: the longest path the system's calls take without the "\\?\" form.
constexpr std::size_t LongestPath = 259;
#else
constexpr std::size_t LongestPath = 4095;
#endif

// How many UTF-16 units the name takes on the drive: each well-formed UTF-8 sequence as its character, any
// other byte as one unit (of the single-byte code page it would then be in).
std::size_t Utf16Length(std::string_view text) {
    std::size_t units = 0;
    while (!text.empty()) {
        char32_t codePoint = 0;
        const std::size_t length = utf8::Decode(text, codePoint);
        units += length > 0 && codePoint >= 0x10000 ? 2 : 1;
        text.remove_prefix(length > 0 ? length : 1);
    }
    return units;
}

// "CON", "nul.itn", "Com1 .gpx": Windows takes any such name, with any extension, for a device.
bool IsDeviceName(std::string_view name) {
    std::string base(name.substr(0, name.find('.')));
    while (!base.empty() && base.back() == ' ') {
        base.pop_back();
    }
    for (char& c : base) {
        c = AsciiUpper(c);
    }
    constexpr std::array<std::string_view, 4> Fixed = {"CON", "PRN", "AUX", "NUL"};
    for (const std::string_view device : Fixed) {
        if (base == device) {
            return true;
        }
    }
    return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) && base[3] >= '1' &&
           base[3] <= '9';
}

// Whether name names an entry directly in a folder: deleting anything else would reach beyond it.
bool IsPlainName(std::string_view name) {
#ifdef _WIN32
    constexpr std::string_view Separators = "/\\:";
#else
    constexpr std::string_view Separators = "/";
#endif
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(Separators) == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

DriveWriteResult Failure(int error) {
    // A name too long for the path, or one the file system refuses at the rename, fails every time.
    if (error == ENAMETOOLONG) {
        return {DriveWriteResult::Status::NameRefused, error};
    }
    return {DriveWriteResult::Status::Failed, error != 0 ? error : EIO};
}

} // namespace

bool DriveAcceptsFile(const std::string& folder, const std::string& name) {
    if (!IsPlainName(name) || name.back() == ' ' || name.back() == '.' || IsDeviceName(name)) {
        return false;
    }
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 32 ||
            std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) {
            return false;
        }
    }
    if (Utf16Length(name) > LongestName || name.size() > 255) {
        return false;
    }
#ifdef _WIN32
    return Utf16Length(JoinPath(folder, name)) <= LongestPath;
#else
    return JoinPath(folder, name).size() <= LongestPath;
#endif
}

DriveWriteResult WriteDriveFile(const std::string& folder, const std::string& name,
                                const std::vector<std::string>& pieces,
                                const std::function<void()>& answered) {
    const auto answer = [&answered] {
        if (answered) {
            answered();
        }
    };
    if (!DriveAcceptsFile(folder, name)) {
        return {DriveWriteResult::Status::NameRefused, EINVAL};
    }
    if (folder.empty()) {
        return {DriveWriteResult::Status::Failed, ENOENT};
    }
    const QuietDriveErrors quiet;
    const std::string target = JoinPath(folder, name);
    std::string temporary;
    int fd = CreateTemporaryBeside(target, temporary);
    if (fd < 0) {
        return Failure(errno);
    }
    answer();
    int error = 0;
    for (const std::string& piece : pieces) {
        if (!WriteAll(fd, piece)) {
            error = errno;
            break;
        }
        answer();
    }
    // Flushed before the rename: otherwise a drive pulled right after it could hold the new name over data
    // that never reached it.
    if (error == 0 && !FlushToDisk(fd)) {
        error = errno;
    }
    answer();
    if (!CloseFile(fd) && error == 0) {
        error = errno;
    }
    bool nameRefused = false;
    if (error == 0 && !RenameOver(temporary, target)) {
        error = errno;
        // The temporary name was taken, so a refusal here is the final name's.
        nameRefused = error == EINVAL;
    }
    if (error != 0) {
        RemoveFile(temporary); // a pulled drive refuses this too: nothing more can be done about it
        return nameRefused ? DriveWriteResult{DriveWriteResult::Status::NameRefused, error} : Failure(error);
    }
    FlushFolder(folder);
    return {};
}

int DeleteDriveFile(const std::string& folder, const std::string& name) {
    if (folder.empty() || !IsPlainName(name)) {
        return EINVAL;
    }
    const QuietDriveErrors quiet;
    return RemoveRegularFile(JoinPath(folder, name));
}

void RemoveLeftoverTemporaries(const std::string& folder) {
    const QuietDriveErrors quiet;
    std::vector<std::string> names;
    ListFilesWithExtension(folder, ".tmp", names);
    for (const std::string& name : names) {
        if (IsTemporaryName(name)) {
            RemoveRegularFile(JoinPath(folder, name));
        }
    }
}

std::string DriveWriteFailureText(const DriveWriteResult& result) {
    switch (result.status) {
    case DriveWriteResult::Status::Written:
        return {};
    case DriveWriteResult::Status::NameRefused:
        return "Das Navigationsgerät kann eine Datei dieses Namens nicht anlegen.";
    case DriveWriteResult::Status::Failed:
        break;
    }
    // The system's text is a sentence of its own in the message that follows.
    std::string reason = SystemErrorText(result.error);
    if (!reason.empty() && reason.back() != '.') {
        reason.push_back('.');
    }
    return reason;
}

} // namespace kalmo
