#include "platform/FileSearch.h"

#include <dirent.h>
#include <memory>

namespace kalmo {
namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

} // namespace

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
