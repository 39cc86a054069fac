#pragma once

#include <string>
#include <string_view>

// The messages that refuse a folder picked in the browser or dropped on the route folder field; the field
// keeps its folder. The folder is given as the program's narrow bytes; the texts are UTF-8.
namespace kalmo::FolderMessages {

// Its name holds a line break, which Kalmo.ini could not store on its one line.
std::string NameHoldsLineBreak(std::string_view folder);
// Its name holds characters the system's narrow encoding cannot hold, so the program could not reach it by
// that name.
std::string NameNotInCharacterSet(std::string_view folder);

} // namespace kalmo::FolderMessages
