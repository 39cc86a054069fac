#include "platform/FileSearch.h"

#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace kalmo {
namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

} // namespace

std::vector<std::string> FindFiles(const std::string& folder,
                                   const std::function<bool(std::string_view name)>& matches) {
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
        if (name.starts_with('.') || entry->d_type == DT_DIR || !matches(name)) {
            continue;
        }
        // A link, or a file system that does not say: the entry is looked at.
        struct stat info {};
        if ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) &&
            ::fstatat(::dirfd(dir.get()), entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode)) {
            continue;
        }
        names.emplace_back(name);
    }
    return names;
}

} // namespace kalmo
