#include "platform/FileSearch.h"

#include <dirent.h>
#include <memory>

namespace kalmo {
namespace {

char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

} // namespace

bool HasExtension(std::string_view name, std::string_view extension) {
    if (name.size() < extension.size()) {
        return false;
    }
    const std::string_view tail = name.substr(name.size() - extension.size());
    for (std::size_t i = 0; i < tail.size(); ++i) {
        if (AsciiUpper(tail[i]) != AsciiUpper(extension[i])) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> FindFilesByExtension(const std::string& folder, std::string_view extension) {
    std::vector<std::string> names;
    // An empty folder text would otherwise name the root: nothing was chosen, so nothing is searched.
    if (folder.empty()) {
        return names;
    }
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir) {
        return names;
    }
    // A read error ends the listing like its end does: what was found is still worth showing.
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with('.') && HasExtension(name, extension)) {
            names.emplace_back(name);
        }
    }
    return names;
}

} // namespace kalmo
