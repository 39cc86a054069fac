/*
 * Test helpers for a file watcher's route queue. One checks whether any queued path ends in a
 * given file name. The other writes a file beside the watched folder, renames it in, and polls
 * until the first helper reports it queued.
 */
#include "tests/support/RouteQueue.h"

#include "tests/support/FileContent.h"
#include "tests/support/TestWait.h"

#include <gtest/gtest.h>

namespace kalmo::test {

bool IsQueued(const TFileChangeThread& watcher, const std::string& name) {
    const auto queue = watcher.RouteQueue();
    if (!queue) {
        return false;
    }
    for (const std::string& path : queue->Lines()) {
        const std::size_t slash = path.find_last_of("/\\");
        // A path with no slash or backslash is compared whole. For "in\Tour.txt" the comparison
        // starts after the backslash, at "Tour.txt", so a longer name such as "xTour.txt" does not
        // match.
        if (path.compare(slash == std::string::npos ? 0 : slash + 1, std::string::npos, name) == 0) {
            return true;
        }
    }
    return false;
}

void QueueRouteFile(const TFileChangeThread& watcher, const std::filesystem::path& folder,
                    const std::string& name, const std::string& content) {
    std::filesystem::path incoming = folder;
    incoming += ".incoming";
    WriteFile(incoming, content);
    std::error_code error;
    std::filesystem::rename(incoming, folder / name, error);
    ASSERT_FALSE(error) << name << " could not be moved in: " << error.message();
    ASSERT_TRUE(WaitUntil([&] { return IsQueued(watcher, name); })) << name << " was not queued";
}

} // namespace kalmo::test
