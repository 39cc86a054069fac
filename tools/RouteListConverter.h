#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kalmo {

// Converts a route list read from a descriptor into itinerary bytes handed to a writer in order. The input is
// read in pieces cut after line breaks. As many threads as the machine has cores (up to four, the calling
// thread among them) each read a piece in turn, convert it while the others read and convert theirs, and
// write it once the pieces before it are written; so memory stays at a few megabytes whatever the size of the
// list (a piece always holds whole lines, so a single line of many megabytes is held whole). A route list of
// one piece is converted on the calling thread alone. The writer is called on any of these threads, never on
// two at once.
class RouteListConverter {
public:
    enum class Outcome { Written, NoWayPoints, ReadFailed, WriteFailed };
    using Writer = std::function<bool(std::string_view)>;

    RouteListConverter();
    ~RouteListConverter();

    // On ReadFailed errno tells why; on WriteFailed the writer's errno stands. Throws std::bad_alloc when
    // memory runs out. When fewer threads can be started than asked for, the ones that started do the work.
    Outcome Convert(int fd, const Writer& write);

private:
    struct Piece;

    // Reads the next piece into piece: false on a read error. Sets endOfInput at the end or at a byte 0.
    bool ReadPiece(int fd, Piece& piece, bool& endOfInput);

    unsigned m_threads;
    std::vector<std::unique_ptr<Piece>> m_pieces; // one per thread
    std::string m_carry;                          // bytes read after the last line break of a piece
};

} // namespace kalmo
