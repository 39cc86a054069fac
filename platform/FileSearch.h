#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kalmo {

// The names of the files in folder that matches takes (a route file's extension, say), in the order the
// system lists them. Names beginning with "." are left out, and so are folders (links count as what they lead
// to); hidden files are included, as a search by name finds them. A missing or unreadable folder, or an empty
// folder text, gives no names.
std::vector<std::string> FindFiles(const std::string& folder,
                                   const std::function<bool(std::string_view name)>& matches);

// Whether name ends in extension, its ASCII letters matched in any case.
bool HasExtension(std::string_view name, std::string_view extension);

// The letter's capital for a to z; any other byte as it is. File systems that ignore letter case (FAT, the
// handheld's card) all agree on these.
char AsciiUpper(char c);
// Whether two names are the same with the letters a to z matched in any case, every other byte as it is.
bool SameAsciiLetters(std::string_view a, std::string_view b);

} // namespace kalmo
