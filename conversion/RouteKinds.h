#pragma once

#include "conversion/RouteReader.h"

#include <memory>
#include <span>
#include <string_view>

namespace kalmo {

// A kind of route file that Kalmo carries: the files whose names end in its extension (its letters in any
// case), and the reader that reads them: route lists (".txt", the planner's text), GPX routes and tracks
// (".gpx"), map services' KML (".kml"; a packed ".kmz" is told as such) and itineraries (".itn"). The
// window's watcher, its list of route files and kalmo-itn all ask this table; nothing else knows an extension
// of a route file.
struct RouteKind {
    std::string_view extension; // with its dot
    std::string_view name;      // as kalmo-itn's option names it: "txt", "gpx", ...
    std::unique_ptr<RouteReader> (*makeReader)(const ReaderOptions& options);
};

// Every kind, route lists first.
std::span<const RouteKind> RouteKinds();
// The kind of a file by its name, or null when no kind's extension ends it.
const RouteKind* RouteKindOf(std::string_view fileName);
inline bool IsRouteFile(std::string_view fileName) {
    return RouteKindOf(fileName) != nullptr;
}
// Route lists: what a file of any other name is read as when it is named on kalmo-itn's command line.
const RouteKind& RouteListKind();
// The kind of that name ("gpx", letters in any case), or null.
const RouteKind* RouteKindNamed(std::string_view name);

} // namespace kalmo
