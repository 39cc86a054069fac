#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kalmo::standin {

inline constexpr std::size_t MaxPathUnits = 260;
// The find record's name field holds 260 units with the closing zero.
inline constexpr std::size_t MaxNameUnits = 259;

// A device path split into its folders and its last component, each checked.
struct DevicePath {
    std::vector<std::u16string> folders;
    std::u16string leaf; // for a search without a wildcard that ends in "\": the last folder
    bool wildcard = false;
};

// Splits a device path ("\SD CARD\ITN\a.itn") and checks every component; nothing when the path is refused:
// it must begin with "\" and hold at most 260 units; a component that is empty, "." or "..", that holds a
// control character or one of / : * ? " < > | (wildcards only in the last component of a search), or that is
// not well-formed UTF-16 refuses the whole path. On Windows a component that the system would read as
// something else is refused too: a reserved device name (CON, NUL, COM1, ... also with an extension) and a
// name that ends in "." or " ". A search ("\A\B\*.*", or "\A\B\" for the folder B itself) may end in "\".
std::optional<DevicePath> ParseDevicePath(const char16_t* path, bool isSearch);

} // namespace kalmo::standin
