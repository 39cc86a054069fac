#pragma once

#include "conversion/LongLineParser.h"
#include "conversion/RouteSource.h"
#include "conversion/WayPointFormat.h"

#include <functional>
#include <string>
#include <vector>

namespace kalmo {

class RouteWriter;

// How reading a route file ended: done; the file could not be read (errno says why); writing failed (the
// writer's errno stands); or the file is no valid route file of its kind (its reader's Problem says why).
enum class ConversionOutcome { Done, ReadFailed, DeliverFailed, Invalid };
using DeliverPiece = std::function<bool(const ConvertedPiece&)>;

// Converts the pieces of one route list as RouteSource hands them out: whole lines at once, a line longer
// than a piece fragment by fragment.
class RouteConversion {
public:
    explicit RouteConversion(const WayPointFormat& format) : m_format(format) {}

    // A piece of whole lines may be converted on any thread, in any order; a fragment only here, after the
    // pieces before it.
    static bool Independent(const SourcePiece& piece) { return !piece.Fragment(); }
    void Convert(const SourcePiece& piece, ConvertedPiece& out);

private:
    const WayPointFormat& m_format;
    LongLineParser m_longLine;
};

// The whole route list of source, piece by piece on the calling thread, each converted piece handed to
// deliver in order. On ReadFailed errno tells why; on DeliverFailed the receiver's errno stands.
ConversionOutcome ConvertRoute(RouteSource& source, WayPointFormat& format, const DeliverPiece& deliver);

// The route list at path, read and converted into writer (which the caller finishes). On ReadFailed errno
// tells why the file could not be opened or read (CannotOpenMessage).
ConversionOutcome ConvertRouteFile(const std::string& path, WayPointFormat& format, RouteWriter& writer);

} // namespace kalmo
