#pragma once

#include "conversion/RouteReader.h"

#include <memory>
#include <span>
#include <string_view>

namespace kalmo {

// A kind of route file that Kalmo carries: the files whose names end in its extension (its letters in any
// case), and the reader that reads them. The window's watcher, its list of route files and kalmo-itn all ask
// this table; nothing else knows an extension of a route file.
struct RouteKind {
    std::string_view extension; // with its dot
    // The reader, converting on up to threads cores where the kind allows it.
    std::unique_ptr<RouteReader> (*makeReader)(unsigned threads);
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

} // namespace kalmo
