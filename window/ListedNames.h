#pragma once

#include <string>
#include <unordered_set>

namespace kalmo {

// The file names a list box holds, compared as the box compares them: letter case ignored under the user's
// locale. Finding out whether a name is listed costs a hash probe, not a search through the box; a spelling
// met before is recognised without folding it again, which is what a tick meets for almost every name.
class ListedNames {
public:
    bool Contains(const std::string& name);
    void Add(const std::string& name);
    void Remove(const std::string& name);

private:
    std::unordered_set<std::string> m_folded;    // FoldCase of every listed name
    std::unordered_set<std::string> m_spellings; // spellings known to fold to a listed name
};

} // namespace kalmo
