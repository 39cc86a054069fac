#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace kalmo::test {

// A new, empty folder under the system's temporary folder, removed with everything in it at the end.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix) {
        namespace fs = std::filesystem;
        std::random_device random;
        for (;;) {
            const std::string suffix = std::to_string(random()) + std::to_string(random());
            m_path = fs::temp_directory_path() / (prefix + suffix);
            if (fs::create_directory(m_path)) {
                return;
            }
        }
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace kalmo::test
