#pragma once

#include "conversion/RouteConversion.h"
#include "conversion/RouteParser.h"
#include "conversion/WayPointFormat.h"

#include <string_view>

namespace kalmo {

class RouteWriter;

// Where a reader writes the routes of one file: each route into a writer of its own, one after the other.
// Whoever reads the file decides what becomes of a route (a file on a device, on disk, standard output).
class RouteFiles {
public:
    virtual ~RouteFiles() = default;

    // A route of the file begins; its writer stays valid until EndRoute. name is the route's own name in the
    // file (UTF-8), empty when it has none: a route list's one route is named after its file.
    virtual RouteWriter& BeginRoute(std::string_view name) = 0;
    // The route is complete and its writer finished. False, with errno set, when writing failed.
    virtual bool EndRoute() = 0;
    // A point of the file left out (no coordinates, off the globe): line from 1, why in German.
    virtual void PointLeftOut(std::size_t, std::string_view) {}
};

// How a reader is to read: on how many cores where the kind allows it, and what the device takes.
struct ReaderOptions {
    unsigned threads = 1;
    // Way points of a file of another kind than route lists per part of its route (0: no limit): a longer
    // route becomes parts that each begin with the way point the one before ended with.
    std::size_t maxPoints = 0;
    // Points a path (a track, a line on a map) is reduced to, its ends and named points kept (0: not
    // reduced).
    std::size_t pathPoints = 0;
};

// Reads the route files of one kind and writes their routes in a format.
class RouteReader {
public:
    virtual ~RouteReader() = default;

    // Reads the file open at fd (which stays the caller's) to its end and writes its routes in format into
    // files. On ReadFailed errno tells why; on DeliverFailed the writer's errno stands; on Invalid Problem()
    // does, and what was written is the caller's to discard. Throws std::bad_alloc when memory runs out.
    virtual ConversionOutcome Read(int fd, WayPointFormat& format, RouteFiles& files) = 0;
    // Why the last Read found the file invalid: the line (0 when none applies) and what is wrong, in German.
    virtual ParseProblem Problem() const { return {}; }
};

} // namespace kalmo
