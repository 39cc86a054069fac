#pragma once

// The record of temporary files still to be renamed into place or removed, shared by the implementations of
// the layer: not part of its interface.

#include <mutex>
#include <string>
#include <vector>

namespace kalmo::temporary {

// Held while a temporary file is made, renamed or removed, and by the clean-up when a signal ends the
// process, so that the clean-up never meets a file half made or half renamed.
std::mutex& Lock();

// Call with Lock() held.
void Add(std::string path);
void Forget(const std::string& path);
const std::vector<std::string>& All();

} // namespace kalmo::temporary
