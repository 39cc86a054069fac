/*
 * Reads a route list as one route; each converted piece goes to that route's writer.
 */
#include "conversion/RouteListReader.h"

#include "conversion/RouteSource.h"
#include "conversion/RouteWriter.h"

namespace kalmo {

ConversionOutcome RouteListReader::Read(int fd, WayPointFormat& format, RouteFiles& files) {
    RouteWriter& writer = files.BeginRoute({});
    writer.Limit(m_maxPoints, false);
    RouteSource source(fd);
    const ConversionOutcome outcome = m_converter.Convert(
        source, format, [&writer](const ConvertedPiece& piece) { return writer.Add(piece); });
    // The route ends only after a complete conversion; a failed end counts as DeliverFailed.
    if (outcome == ConversionOutcome::Done && !files.EndRoute()) {
        return ConversionOutcome::DeliverFailed;
    }
    return outcome;
}

} // namespace kalmo
