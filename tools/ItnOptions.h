#pragma once

#include "conversion/OutputFormat.h"
#include "conversion/RouteKinds.h"
#include "conversion/TextEncoding.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kalmo {

// What the command line of kalmo-itn asks for. Every usage error is found here, before any file is read or
// written.
struct ItnOptions {
    std::optional<std::string> outputDir;          // -o: one file per route list in this folder
    std::vector<std::string> routes;               // "-" is standard input
    OutputFormat format = OutputFormat::Itinerary; // -f itn | gpx
    std::optional<TextEncoding>
        encoding;              // --encoding: how GPX reads the names; by default told from the list
    std::size_t maxPoints = 0; // --max-points: way points per file, 0 for no limit
    // -i: the kind the route files are read as; by default their extension says (route lists for other names
    // and standard input).
    const RouteKind* inputKind = nullptr;
    // --reduce: points a path (a track, a line on a map) is reduced to, 0 to keep every point; by default
    // --max-points, else what a navigator takes in one route of the format (RouteLimits).
    std::optional<std::size_t> pathPoints;
    bool help = false;
    bool version = false;
};

// Reads the arguments (without the program's name). False with the message for the user (without the
// program's name in front) when they are no valid call.
bool ParseItnOptions(const std::vector<std::string>& args, ItnOptions& options, std::string& error);

} // namespace kalmo
