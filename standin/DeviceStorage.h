#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kalmo::standin {

struct FoundEntry {
    std::u16string name;
    bool folder = false;
};

// The handheld's storage: a folder on the PC. A device path ("\SD CARD\ITN\a.itn") names the file below that
// folder ("SD CARD/ITN/a.itn"). Every path is confined to the folder: it must begin with "\", and a component
// that is empty, "." or "..", that holds a control character or one of / : * ? " < > | (wildcards only in the
// last component of a search), or that is a symbolic link on the PC, refuses the whole call. Letter case is
// ignored, as on the handheld's card.
class DeviceStorage {
public:
    explicit DeviceStorage(std::string root) : m_root(std::move(root)) {}

    // The handheld counts as attached while its folder exists.
    bool Attached() const;

    // A pattern with a wildcard in its last component lists the matching entries of that folder, sorted by
    // name; a pattern without one (a closing "\" is dropped) gives the one entry it names. Nothing when the
    // folder or entry does not exist or the pattern is refused.
    std::optional<std::vector<FoundEntry>> Find(const char16_t* pattern) const;

    // Opens a file for the given open() flags (no links, no folders, no devices); -1 on failure.
    int Open(const char16_t* path, int flags) const;

    // Removes a file (never a folder); false when there is none or the path is refused.
    bool Delete(const char16_t* path) const;

private:
    std::string m_root;
};

} // namespace kalmo::standin
