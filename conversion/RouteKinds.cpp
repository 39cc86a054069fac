#include "conversion/RouteKinds.h"

#include "conversion/GpxParser.h"
#include "conversion/ItineraryParser.h"
#include "conversion/KmlParser.h"
#include "conversion/PointRouteReader.h"
#include "conversion/RouteListReader.h"
#include "platform/FileSearch.h"

namespace kalmo {
namespace {

std::unique_ptr<RouteReader> MakeRouteListReader(const ReaderOptions& options) {
    return std::make_unique<RouteListReader>(options);
}

template <typename Parser> std::unique_ptr<RouteReader> MakePointReader(const ReaderOptions& options) {
    return std::make_unique<PointRouteReader>(std::make_unique<Parser>(), options);
}

constexpr RouteKind Kinds[] = {
    {".txt", "txt", MakeRouteListReader},        // route lists, as the planner writes them
    {".gpx", "gpx", MakePointReader<GpxParser>}, // GPX 1.0 and 1.1: routes, else tracks, else way points
    {".kml", "kml", MakePointReader<KmlParser>}, // KML 2.2: paths, else points
    {".kmz", "kmz", MakePointReader<KmlParser>}, // packed KML: told as such
    {".itn", "itn", MakePointReader<ItineraryParser>}, // itineraries passed on
};

} // namespace

std::span<const RouteKind> RouteKinds() {
    return Kinds;
}

const RouteKind* RouteKindOf(std::string_view fileName) {
    for (const RouteKind& kind : Kinds) {
        if (HasExtension(fileName, kind.extension)) {
            return &kind;
        }
    }
    return nullptr;
}

const RouteKind& RouteListKind() {
    return Kinds[0];
}

const RouteKind* RouteKindNamed(std::string_view name) {
    for (const RouteKind& kind : Kinds) {
        if (SameAsciiLetters(name, kind.name)) {
            return &kind;
        }
    }
    return nullptr;
}

} // namespace kalmo
