#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace kalmo::test {

// A file's bytes, written or read whole; a missing file reads as empty.
inline void WriteFile(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace kalmo::test
