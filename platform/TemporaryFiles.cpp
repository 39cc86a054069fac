#include "platform/TemporaryFiles.h"

#include <algorithm>

namespace kalmo::temporary {
namespace {

// Never destroyed: the clean-up may run while the process is already ending.
std::mutex& TheLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

std::vector<std::string>& Paths() {
    static auto* paths = new std::vector<std::string>;
    return *paths;
}

} // namespace

std::mutex& Lock() {
    return TheLock();
}

void Add(std::string path) {
    Paths().push_back(std::move(path));
}

void Forget(const std::string& path) {
    std::vector<std::string>& paths = Paths();
    // The newest is the one renamed or removed, nearly always.
    const auto found = std::find(paths.rbegin(), paths.rend(), path);
    if (found != paths.rend()) {
        paths.erase(std::next(found).base());
    }
}

const std::vector<std::string>& All() {
    return Paths();
}

} // namespace kalmo::temporary
