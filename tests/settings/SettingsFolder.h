/*
 * Test fixture giving each test an empty folder under the system temporary directory, named after
 * the process id and the test, plus helpers that read and write whole files as bytes. The
 * constructor removes whatever a previous run left under that name; the destructor first gives the
 * owner full rights again, so a test that narrowed the folder's permissions is still cleaned up.
 */
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace kalmo::test {

// A fresh folder for one test's settings file, removed afterwards.
class SettingsFolder : public testing::Test {
protected:
    SettingsFolder() {
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        // Parameterised test names contain '/', which would otherwise make a subfolder.
        std::replace(name.begin(), name.end(), '/', '_');
        m_dir = std::filesystem::temp_directory_path() /
                ("kalmo-settings-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    ~SettingsFolder() override {
        std::error_code ignored;
        // Errors are swallowed because a destructor must not throw.
        std::filesystem::permissions(m_dir, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(m_dir, ignored);
    }

    std::filesystem::path IniPath() const { return m_dir / "Kalmo.ini"; }

    // A file that cannot be opened gives an empty string rather than an error.
    static std::string ReadBytes(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    static void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
        // Creates or truncates the file; a failure to write is not reported.
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // The names in the folder, so a test can see that nothing was left behind.
    std::string Listing() const {
        std::string names;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir)) {
            names += entry.path().filename().string() + " ";
        }
        return names;
    }

    std::filesystem::path m_dir;
};

} // namespace kalmo::test
