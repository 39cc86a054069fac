/*
 * Drains a descriptor through ReadSome in 64 KiB chunks, appending each chunk to the caller's
 * string as it arrives.
 */
#include "platform/FileIo.h"

#include <array>

namespace kalmo {

bool ReadToEnd(int fd, std::string& bytes) {
    std::array<char, 64 * 1024> buffer;
    for (;;) {
        const ssize_t count = ReadSome(fd, buffer.data(), buffer.size());
        // 0 marks the end; -1 keeps the errno from ReadSome.
        if (count <= 0) {
            return count == 0;
        }
        bytes.append(buffer.data(), static_cast<std::size_t>(count));
    }
}

} // namespace kalmo
