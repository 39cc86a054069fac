#pragma once

#include "conversion/RouteConversion.h"
#include "conversion/WayPointFormat.h"

#include <functional>
#include <memory>
#include <vector>

namespace kalmo {

class RouteSource;

// Converts a route list read from a descriptor, piece by piece (RouteSource), into way points of a format,
// and hands each piece's result on in order: the conversion engine's ConvertRoute spread over the machine's
// cores. As many threads as the machine has cores (up to the number asked for, at most four, the calling
// thread among them) each take a piece in turn, convert it while the others convert theirs, and hand it on
// once the pieces before it are handed on; so memory stays at a few megabytes whatever the size of the list.
// A route list of one piece is converted on the calling thread alone, and so are the fragments of a line
// longer than a piece, in order, when their turn comes. The receiver is called on any of these threads, never
// on two at once.
class RouteListConverter {
public:
    using Outcome = ConversionOutcome;
    using Deliver = DeliverPiece;
    static constexpr unsigned MaxThreads = 4;

    // maxThreads 1: everything on the calling thread, as ConvertRoute does.
    explicit RouteListConverter(unsigned maxThreads = MaxThreads);
    ~RouteListConverter();

    // On ReadFailed errno tells why (EIO when a mapped file could not be read after all); on DeliverFailed
    // the receiver's errno stands. Throws std::bad_alloc when memory runs out. When fewer threads can be
    // started than asked for, the ones that started do the work.
    Outcome Convert(int fd, WayPointFormat& format, const Deliver& deliver);
    // The same from a source of the caller's choice.
    Outcome Convert(RouteSource& source, WayPointFormat& format, const Deliver& deliver);

private:
    struct Piece;

    std::vector<std::unique_ptr<Piece>> m_pieces; // one per thread
};

} // namespace kalmo
