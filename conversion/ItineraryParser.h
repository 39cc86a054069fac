#pragma once

#include "conversion/RouteParser.h"

namespace kalmo {

// An itinerary (.itn): lines "lon|lat|name|flag|" with the coordinates in hundred-thousandths of a degree,
// ended by CR LF or LF; one route without a name. Flags 2 and 3 are stops, the others pass through. The names
// are Windows-1252, unless the whole file is well-formed UTF-8 (a byte order mark at its start is dropped).
// Its first line that is not empty decides whether the file is an itinerary at all: when it has not the form,
// the file is refused; a later line without the form is left out and told, as is a point off the globe. A
// byte 0 refuses the file: it is no text.
class ItineraryParser : public RouteParser {
public:
    bool Parse(int fd, RouteSink& sink, ParseProblem& problem) override;
};

} // namespace kalmo
