#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kalmo {

// Converts a route list read from a descriptor into itinerary bytes handed to a writer in order. The input is
// read in pieces cut after line breaks; the pieces of one batch are converted on as many threads as the machine
// has cores (up to four), so memory stays at a few megabytes whatever the size of the list.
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

    bool ReadBatch(int fd, bool& endOfInput);

    std::vector<std::unique_ptr<Piece>> m_pieces;
    std::string m_carry; // bytes read after the last line break of a batch
    std::size_t m_batchSize = 0;
};

} // namespace kalmo
