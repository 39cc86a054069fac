#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kalmo {

// File operations on a folder of a drive that may go at any moment (a navigator's card). Each one opens what
// it needs and closes it before it returns, so that nothing stays open on the drive: the desktop's "safely
// remove" or "eject" succeeds at any time. Errors are errno values.

// The entry of folder named name, letters matched in any case, that is a folder: its name as spelt on the
// drive in spelt. 0; ENOENT when there is none; otherwise the error of the look.
int FindFolderIgnoringCase(const std::string& folder, std::string_view name, std::string& spelt);

// The names of the regular files directly in folder that end in extension (".itn", letters in any case),
// in the order the system lists them, without names beginning with "." (the drive's own or another system's
// hidden files). 0, or the error that ended the listing (a folder or drive that went).
int ListFilesWithExtension(const std::string& folder, std::string_view extension,
                           std::vector<std::string>& names);

// Removes path if it is a regular file: never a folder, a link or anything else. 0, EISDIR for a folder,
// EPERM for anything else that is not a regular file, or the system's error.
int RemoveRegularFile(const std::string& path);

// Sends folder's entries to the drive, so that a rename in it survives the drive being pulled. Where the
// system or the file system cannot do that, nothing happens: Windows writes the rename through already.
void FlushFolder(const std::string& folder);

} // namespace kalmo
