#include "window/ListedNames.h"

#include "platform/TextCompare.h"

namespace kalmo {

bool ListedNames::Contains(const std::string& name) {
    if (m_spellings.contains(name)) {
        return true;
    }
    if (!m_folded.contains(FoldCase(name))) {
        return false;
    }
    m_spellings.insert(name);
    return true;
}

void ListedNames::Add(const std::string& name) {
    m_folded.insert(FoldCase(name));
    m_spellings.insert(name);
}

void ListedNames::Remove(const std::string& name) {
    m_folded.erase(FoldCase(name));
    // Other spellings of the name would still count as listed; they are learnt again as they are met.
    m_spellings.clear();
}

} // namespace kalmo
