#include "platform/ProgramFolder.h"

#include "platform/FileSystem.h"

#include <unistd.h>
#include <vector>

namespace kalmo {

std::string ProgramFolder() {
    // A path may be longer than PATH_MAX: the buffer grows until the whole link fits.
    for (std::size_t size = 4096; size <= 1024 * 1024; size *= 4) {
        std::vector<char> buffer(size);
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length <= 0) {
            return ".";
        }
        if (static_cast<std::size_t>(length) < buffer.size()) {
            const std::string program(buffer.data(), static_cast<std::size_t>(length));
            const std::size_t start = BaseNameStart(program);
            return start <= 1 ? program.substr(0, start) : program.substr(0, start - 1);
        }
    }
    return ".";
}

} // namespace kalmo
