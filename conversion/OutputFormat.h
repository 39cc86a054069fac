#pragma once

#include "conversion/TextEncoding.h"
#include "conversion/WayPointFormat.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kalmo {

// What a navigator reads: itineraries (TomTom) or GPX routes (Garmin).
enum class OutputFormat { Itinerary, Gpx };

// The extension of the format's files, with its dot, as the format itself gives it.
std::string_view ExtensionOf(OutputFormat format);

// The writer of the format. encoding: how GPX reads the names of a route list (told from the list when none);
// creator: the program named in a GPX file.
std::unique_ptr<WayPointFormat> MakeWayPointFormat(OutputFormat format, std::optional<TextEncoding> encoding,
                                                   std::string creator);

} // namespace kalmo
