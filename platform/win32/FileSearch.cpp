#include "platform/FileSearch.h"

#include <windows.h>

namespace kalmo {

std::vector<std::string> FindFilesByExtension(const std::string& folder, std::string_view extension) {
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
    pattern += extension;
    WIN32_FIND_DATAA data;
    const HANDLE search = ::FindFirstFileExA(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                             nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    // The pattern also matches a name whose short form fits it ("a.txtx" as "A~1.TXT"): the name itself must
    // end in the extension. A failure of the search ends the listing like its end does: what was found is
    // still worth showing.
    do {
        const std::string_view name = data.cFileName;
        // A "?" stands for a character the ANSI code page lacks: no name of a file can hold one, and the
        // narrow calls could not open it.
        if (!name.starts_with('.') && HasExtension(name, extension) &&
            name.find('?') == std::string_view::npos) {
            names.emplace_back(name);
        }
    } while (::FindNextFileA(search, &data));
    ::FindClose(search);
    return names;
}

} // namespace kalmo
