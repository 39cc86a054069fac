#pragma once

#include "conversion/RouteConversion.h"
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
};

// Reads the route files of one kind and writes their routes in a format.
class RouteReader {
public:
    virtual ~RouteReader() = default;

    // Reads the file open at fd (which stays the caller's) to its end and writes its routes in format into
    // files. On ReadFailed errno tells why; on DeliverFailed the writer's errno stands. Throws std::bad_alloc
    // when memory runs out.
    virtual ConversionOutcome Read(int fd, WayPointFormat& format, RouteFiles& files) = 0;
};

} // namespace kalmo
