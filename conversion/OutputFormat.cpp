/*
 * Chooses the extension and the writer for an output format: any format but Gpx gets the itinerary
 * writer, and only GPX uses the encoding and creator.
 */
#include "conversion/OutputFormat.h"

#include "conversion/GpxFormat.h"
#include "conversion/ItineraryFormat.h"

namespace kalmo {

std::string_view ExtensionOf(OutputFormat format) {
    return format == OutputFormat::Gpx ? GpxFormat::FileExtension : ItineraryFormat::FileExtension;
}

std::unique_ptr<WayPointFormat> MakeWayPointFormat(OutputFormat format, std::optional<TextEncoding> encoding,
                                                   std::string creator) {
    if (format == OutputFormat::Gpx) {
        return std::make_unique<GpxFormat>(encoding, std::move(creator));
    }
    return std::make_unique<ItineraryFormat>();
}

} // namespace kalmo
