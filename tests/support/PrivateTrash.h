#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace kalmo::test {

// What the tests delete through the window goes into a trash of this test program's own, never into the
// trash of the user who runs them: the desktop's data folder (XDG_DATA_HOME, which the freedesktop.org trash
// lives in) becomes a temporary folder, for this program and the programs it starts, removed at its end. On
// the temporary folders' file system, which the tests' files are on, the trash is then in there. (Windows'
// Recycle Bin is the Wine prefix's own.)
class PrivateTrash {
public:
    PrivateTrash() {
#ifndef _WIN32
        std::string folder = (std::filesystem::temp_directory_path() / "kalmo-data-XXXXXX").string();
        if (::mkdtemp(folder.data()) != nullptr) {
            m_folder = folder;
            ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
        }
#endif
    }
    ~PrivateTrash() {
        if (!m_folder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_folder, ignored);
        }
    }
    PrivateTrash(const PrivateTrash&) = delete;
    PrivateTrash& operator=(const PrivateTrash&) = delete;

private:
    std::string m_folder;
};

} // namespace kalmo::test
