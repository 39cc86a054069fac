#include "tools/RouteListConverter.h"

#include "conversion/ItineraryBuilder.h"
#include "conversion/RouteListLoader.h"
#include "platform/FileIo.h"

#include <algorithm>
#include <thread>

namespace kalmo {
namespace {

constexpr std::size_t PieceSize = 1 << 20;
constexpr unsigned MaxThreads = 4;

// Where a piece may end so that no line, and no CR LF pair, is cut: after the last LF, or after the last CR that
// is not the final byte (a final CR may be the first half of a CR LF). npos when there is no such place.
std::size_t LastCut(std::string_view bytes) {
    for (std::size_t i = bytes.size(); i-- > 0;) {
        if (bytes[i] == '\n' || (bytes[i] == '\r' && i + 1 < bytes.size())) {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

} // namespace

struct RouteListConverter::Piece {
    std::string input;
    std::string output;
    bool hasWayPoints = false;
    bool endsText = false; // a byte 0 ended the route list inside this piece

    // The output ends with the piece's last way point still lacking its type: only a later piece can tell it.
    void Convert() {
        output.clear();
        ItineraryStream stream(output);
        RouteLineSplitter splitter([&stream](std::string_view line) { stream.AddLine(line); });
        endsText = !splitter.Feed(input);
        splitter.Finish();
        hasWayPoints = stream.HasWayPoints();
    }
};

RouteListConverter::RouteListConverter() {
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, MaxThreads);
    for (unsigned i = 0; i < threads; ++i) {
        m_pieces.push_back(std::make_unique<Piece>());
    }
}

RouteListConverter::~RouteListConverter() = default;

bool RouteListConverter::ReadBatch(int fd, bool& endOfInput) {
    m_batchSize = 0;
    while (m_batchSize < m_pieces.size() && !endOfInput) {
        std::string& input = m_pieces[m_batchSize]->input;
        input.swap(m_carry);
        m_carry.clear();
        // Read until the piece holds a whole line at least, so that a line longer than a piece is not cut.
        std::size_t cut = std::string::npos;
        while (cut == std::string::npos || input.size() < PieceSize) {
            const std::size_t old = input.size();
            input.resize(old + PieceSize);
            const ssize_t count = ReadSome(fd, input.data() + old, PieceSize);
            if (count < 0) {
                return false;
            }
            input.resize(old + static_cast<std::size_t>(count));
            if (count == 0) {
                endOfInput = true;
                break;
            }
            cut = LastCut(input);
        }
        if (!endOfInput && cut != std::string::npos) {
            m_carry.assign(input, cut);
            input.resize(cut);
        }
        ++m_batchSize;
    }
    return true;
}

RouteListConverter::Outcome RouteListConverter::Convert(int fd, const Writer& write) {
    m_carry.clear();
    bool typePending = false; // a way point went out without its type
    bool endOfInput = false;
    while (!endOfInput) {
        if (!ReadBatch(fd, endOfInput)) {
            return Outcome::ReadFailed;
        }
        {
            std::vector<std::jthread> helpers;
            for (std::size_t i = 1; i < m_batchSize; ++i) {
                helpers.emplace_back([piece = m_pieces[i].get()] { piece->Convert(); });
            }
            if (m_batchSize > 0) {
                m_pieces[0]->Convert();
            }
        }
        for (std::size_t i = 0; i < m_batchSize; ++i) {
            const Piece& piece = *m_pieces[i];
            if (piece.hasWayPoints) {
                if ((typePending && !write(ItineraryTypeVia)) || !write(piece.output)) {
                    return Outcome::WriteFailed;
                }
                typePending = true;
            }
            if (piece.endsText) {
                endOfInput = true;
                break;
            }
        }
    }
    if (!typePending) {
        return Outcome::NoWayPoints;
    }
    return write(ItineraryTypeDestination) ? Outcome::Written : Outcome::WriteFailed;
}

} // namespace kalmo
