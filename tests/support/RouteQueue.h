#pragma once

#include "intake/TFileChangeThread.h"

#include <filesystem>
#include <string>

namespace kalmo::test {

// True when the watcher's queue holds a path of that file name.
bool IsQueued(const TFileChangeThread& watcher, const std::string& name);

// Puts a route file into the watched folder in one step and waits until the watcher has queued it. The file
// is written beside the folder and moved in, so that the watcher sees one change: a file written in place may
// be seen twice on Windows (made, then written), and a second sighting arriving after a tick took the first
// would queue the file again and give the next tick a file the test did not mean.
void QueueRouteFile(const TFileChangeThread& watcher, const std::filesystem::path& folder,
                    const std::string& name, const std::string& content);

} // namespace kalmo::test
