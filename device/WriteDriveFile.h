#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kalmo {

// How a write to a navigator's drive ended.
struct DriveWriteResult {
    enum class Status {
        Written,
        NameRefused, // the drive cannot take a file of this name: trying again fails again
        Failed,      // the drive failed (full, write-protected, pulled, ...): trying again may succeed
    };
    Status status = Status::Written;
    int error = 0; // the errno value of the step that failed; 0 when written

    bool Written() const { return status == Status::Written; }
};

// Whether a navigator's drive can hold a file of this name in folder: not empty, not "." or "..", none of
// the characters FAT refuses (\ / : * ? " < > | and control characters), no blank or dot at the end (Windows
// would drop it and write another name), not a name Windows keeps for a device ("CON", "nul.itn", "COM1",
// ...), at most 255 characters, and the whole path within what the system takes (259 characters on Windows).
bool DriveAcceptsFile(const std::string& folder, const std::string& name);

// Writes the file name into a navigator's folder, its bytes the pieces one after the other, replacing a file
// of that name. The bytes go to a new file under a temporary name in the same folder, reach the drive, and
// only then is that file renamed over name: a drive pulled in the middle never holds a cut file under the
// final name. On any failure the temporary file is removed where the drive still allows it, and the file of
// that name stays as it was. Nothing is written outside folder, and nothing stays open. answered, when given,
// is called each time the drive has answered a call (a piece written, the flush, the rename).
DriveWriteResult WriteDriveFile(const std::string& folder, const std::string& name,
                                const std::vector<std::string>& pieces,
                                const std::function<void()>& answered = {});

// Deletes the file name directly in a navigator's folder, only if it is a regular file. 0, or the errno value
// (EINVAL for a name that is no plain file name, EISDIR for a folder, ENOENT when it is not there).
int DeleteDriveFile(const std::string& folder, const std::string& name);

// Removes the temporary files of Kalmo's writes (IsTemporaryName) that were left directly in folder when a
// write was cut short (the drive pulled in the middle); files of any other name are never touched. Errors are
// passed over: what cannot be removed now is tried again when the drive is found the next time.
void RemoveLeftoverTemporaries(const std::string& folder);

// Why a write failed, for the user: the system's text for the error, or that the drive does not allow the
// name.
std::string DriveWriteFailureText(const DriveWriteResult& result);

} // namespace kalmo
