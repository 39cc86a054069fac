#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kalmo {

// Converts a route list read from a descriptor into itinerary bytes handed to a writer in order. The input is
// read in pieces cut after line breaks. While the calling thread reads the next pieces and writes the finished
// ones, worker threads (as many as the machine has cores, up to four) convert the pieces in between, so memory
// stays at a few megabytes whatever the size of the list. A route list of one piece is converted on the
// calling thread alone.
class RouteListConverter {
public:
    enum class Outcome { Written, NoWayPoints, ReadFailed, WriteFailed };
    using Writer = std::function<bool(std::string_view)>;

    RouteListConverter();
    ~RouteListConverter();

    // On ReadFailed errno tells why; on WriteFailed the writer's errno stands. Throws std::bad_alloc, or
    // std::system_error when no thread can be started.
    Outcome Convert(int fd, const Writer& write);

private:
    struct Piece;
    class Pipeline;

    // Reads the next piece into piece: false on a read error. Sets endOfInput at the end or at a byte 0.
    bool ReadPiece(int fd, Piece& piece, bool& endOfInput);

    unsigned m_threads;
    std::vector<std::unique_ptr<Piece>> m_pieces; // a ring: twice as many as there are workers
    std::string m_carry;                          // bytes read after the last line break of a piece
};

} // namespace kalmo
