#pragma once

#include "conversion/RoutePoint.h"

#include <cstddef>
#include <string_view>

namespace kalmo {

// Where a parser puts what it finds, in the order of the file. A route the user chose comes point by point
// and is written as it comes (never a point dropped); a path comes whole, to be reduced to what a device
// can take.
class RouteSink {
public:
    virtual ~RouteSink() = default;
    // name: the route's own name (UTF-8; `name`, else `cmt`/`desc`), empty when the file gives none.
    virtual void BeginRoute(std::string_view name) = 0;
    virtual void AddPoint(const RoutePoint& point) = 0;
    virtual void EndRoute() = 0;
    virtual void AddPath(std::string_view name, Path path) = 0;
    // A point left out: no coordinates, or beyond ±90° latitude / ±180° longitude.
    // line from 1; why in German.
    virtual void LeftOut(std::size_t line, std::string_view why) = 0;
    // True once writing failed: the parser stops reading.
    virtual bool Failed() const { return false; }
};

} // namespace kalmo
