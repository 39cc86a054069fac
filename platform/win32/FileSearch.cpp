#include "platform/FileSearch.h"

#include <windows.h>

namespace kalmo {

std::vector<std::string> FindFiles(const std::string& folder,
                                   const std::function<bool(std::string_view name)>& matches) {
    std::vector<std::string> names;
    // An empty folder text would otherwise name the current folder: nothing was chosen, so nothing is
    // searched.
    if (folder.empty()) {
        return names;
    }
    std::string pattern = folder;
    if (pattern.back() != '\\' && pattern.back() != '/') {
        pattern += '\\';
    }
    pattern += '*';
    WIN32_FIND_DATAA data;
    const HANDLE search = ::FindFirstFileExA(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                             nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    // Every name is looked at by its long form, never by a short one ("A~1.TXT" for "a.txtx"). A failure of
    // the search ends the listing like its end does: what was found is still worth showing.
    do {
        const std::string_view name = data.cFileName;
        // A "?" stands for a character the ANSI code page lacks: no name of a file can hold one, and the
        // narrow calls could not open it.
        if (!name.starts_with('.') && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
            matches(name) && name.find('?') == std::string_view::npos) {
            names.emplace_back(name);
        }
    } while (::FindNextFileA(search, &data));
    ::FindClose(search);
    return names;
}

} // namespace kalmo
