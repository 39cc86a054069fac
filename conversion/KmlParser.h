#pragma once

#include "conversion/RouteParser.h"

namespace kalmo {

// KML 2.2 (namespace http://www.opengis.net/kml/2.2; also Google's older http://earth.google.com/kml/2.x, and
// none): the Placemarks anywhere in its Documents and Folders.
// - Each LineString ("lon,lat[,alt]" tuples between blanks) and each gx:Track (gx:coord "lon lat alt") is a
//   path named after its Placemark, handed on when the Placemark ends; those in a MultiGeometry or a
//   gx:MultiTrack each one path.
// - Points (each Point's first tuple) are collected in document order and become one route, named after the
//   Document, only when the file has no path.
// A KMZ (a zipped KML) is told as such. A tuple that cannot be placed is left out and told with its line.
class KmlParser : public RouteParser {
public:
    bool Parse(int fd, RouteSink& sink, ParseProblem& problem) override;
};

} // namespace kalmo
