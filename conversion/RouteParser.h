#pragma once

#include "conversion/RouteSink.h"

#include <cstddef>
#include <string>

namespace kalmo {

struct ParseProblem {
    std::size_t line = 0; // 0 when no line applies
    std::string what;     // German, for the user
    int error = 0;        // errno when reading the descriptor failed
};

// Reads a route file of one kind (GPX, KML, itinerary) into a sink, as it reads: memory grows with the points
// a path or a waiting list of points keeps, never with the file.
class RouteParser {
public:
    virtual ~RouteParser() = default;
    // Reads the file open at fd (which stays the caller's) to its end. False with the problem when it is
    // unreadable or no valid file of its kind; what went to the sink before is then the sink's to discard.
    // False with an empty problem when the sink failed (it knows why).
    virtual bool Parse(int fd, RouteSink& sink, ParseProblem& problem) = 0;
};

} // namespace kalmo
