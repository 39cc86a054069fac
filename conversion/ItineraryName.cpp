/*
 * Builds the itinerary's file name from a route list path by dropping the folder and the part from
 * the last dot of the name, then appending the itinerary extension.
 */
#include "conversion/ItineraryName.h"

#include "conversion/ItineraryFormat.h"
#include "platform/FileSystem.h"

namespace kalmo {

std::string RouteListStem(std::string_view routePath) {
    std::string_view name = routePath.substr(BaseNameStart(routePath));
    const std::size_t dot = name.rfind('.');
    // A name without a dot is kept whole, so "tour" gives "tour.itn"; a name whose only dot comes
    // first, such as ".txt", leaves an empty stem.
    if (dot != std::string_view::npos) {
        name = name.substr(0, dot);
    }
    return std::string(name);
}

std::string ItineraryFileName(std::string_view routePath) {
    return RouteListStem(routePath) + std::string(ItineraryFormat::FileExtension);
}

} // namespace kalmo
