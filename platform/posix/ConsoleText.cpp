/*
 * Writes text as raw bytes; no descriptor here counts as a console.
 */
#include "platform/ConsoleText.h"

#include "platform/FileIo.h"

namespace kalmo {

bool WriteText(int fd, std::string_view text) {
    return WriteAll(fd, text);
}

bool IsConsole(int) {
    return false;
}

} // namespace kalmo
