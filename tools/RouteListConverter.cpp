#include "tools/RouteListConverter.h"

#include "conversion/ItineraryBuilder.h"
#include "conversion/RouteListLoader.h"
#include "platform/FileIo.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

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

// Bytes read from the route list. Unlike a string it grows without first clearing the room that the next read
// fills anyway, and keeps its room from batch to batch.
class ReadBuffer {
public:
    std::string_view View() const { return {m_data.get(), m_size}; }

    void Assign(std::string_view bytes) {
        m_size = 0;
        Reserve(bytes.size());
        std::copy(bytes.begin(), bytes.end(), m_data.get());
        m_size = bytes.size();
    }

    // Reads up to count more bytes behind those held: the count read, 0 at the end, -1 on failure.
    ssize_t ReadMore(int fd, std::size_t count) {
        Reserve(m_size + count);
        const ssize_t read = ReadSome(fd, m_data.get() + m_size, count);
        if (read > 0) {
            m_size += static_cast<std::size_t>(read);
        }
        return read;
    }

    void Truncate(std::size_t size) { m_size = std::min(size, m_size); }

private:
    void Reserve(std::size_t size) {
        if (size <= m_capacity) {
            return;
        }
        const std::size_t capacity = std::max(size, m_capacity * 2);
        auto data = std::make_unique_for_overwrite<char[]>(capacity);
        std::copy(m_data.get(), m_data.get() + m_size, data.get());
        m_data = std::move(data);
        m_capacity = capacity;
    }

    std::unique_ptr<char[]> m_data;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

struct RouteListConverter::Piece {
    ReadBuffer input;
    std::string output;
    bool hasWayPoints = false;
    bool endsText = false; // a byte 0 ended the route list inside this piece

    // The output ends with the piece's last way point still lacking its type: only a later piece can tell it.
    void Convert() {
        output.clear();
        ItineraryStream stream(output);
        endsText = !ForEachRouteLine(input.View(), [&stream](std::string_view line) { stream.AddLine(line); });
        hasWayPoints = stream.HasWayPoints();
    }

    // An error on a worker (no memory left) is carried over to the calling thread.
    void ConvertCatching() {
        try {
            Convert();
        } catch (...) {
            error = std::current_exception();
        }
    }

    std::exception_ptr error;
};

// The workers and the ring of pieces they share with the calling thread. Pieces are filled in order by the
// calling thread, taken in order by the workers, and written in order by the calling thread once converted.
// The workers end when the pipeline goes, also when the conversion is abandoned half way (a write failed).
class RouteListConverter::Pipeline {
public:
    Pipeline(std::vector<std::unique_ptr<Piece>>& pieces, unsigned threads) : m_pieces(pieces) {
        m_converted.assign(pieces.size(), false);
        for (unsigned i = 0; i < threads; ++i) {
            m_workers.emplace_back([this] { Work(); });
        }
    }

    ~Pipeline() {
        {
            std::lock_guard lock(m_lock);
            m_ending = true;
        }
        m_work.notify_all();
        // The jthreads are joined here, before the members they use go.
        m_workers.clear();
    }

    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    std::size_t Slots() const { return m_pieces.size(); }

    // The piece of that sequence number has been filled: a worker may take it.
    void Filled(std::size_t sequence) {
        {
            std::lock_guard lock(m_lock);
            m_converted[sequence % Slots()] = false;
            m_filled = sequence + 1;
        }
        m_work.notify_one();
    }

    // Waits until the piece of that sequence number is converted.
    Piece& WaitConverted(std::size_t sequence) {
        std::unique_lock lock(m_lock);
        m_done.wait(lock, [&] { return m_converted[sequence % Slots()]; });
        return *m_pieces[sequence % Slots()];
    }

private:
    void Work() {
        std::unique_lock lock(m_lock);
        for (;;) {
            m_work.wait(lock, [&] { return m_ending || m_taken < m_filled; });
            if (m_ending) {
                return;
            }
            const std::size_t slot = m_taken++ % Slots();
            lock.unlock();
            m_pieces[slot]->ConvertCatching();
            lock.lock();
            m_converted[slot] = true;
            m_done.notify_all();
        }
    }

    std::vector<std::unique_ptr<Piece>>& m_pieces;
    std::mutex m_lock;
    std::condition_variable m_work; // a piece was filled, or the end came
    std::condition_variable m_done; // a piece was converted
    std::vector<bool> m_converted;  // per slot, guarded by m_lock
    std::size_t m_filled = 0;       // pieces filled so far
    std::size_t m_taken = 0;        // pieces taken by workers so far
    bool m_ending = false;
    std::vector<std::jthread> m_workers;
};

RouteListConverter::RouteListConverter() : m_threads(std::clamp(std::thread::hardware_concurrency(), 1u, MaxThreads)) {
    for (unsigned i = 0; i < 2 * m_threads; ++i) {
        m_pieces.push_back(std::make_unique<Piece>());
    }
}

RouteListConverter::~RouteListConverter() = default;

bool RouteListConverter::ReadPiece(int fd, Piece& piece, bool& endOfInput) {
    ReadBuffer& input = piece.input;
    input.Assign(m_carry);
    m_carry.clear();
    // Read until the piece holds a whole line at least, so that a line longer than a piece is not cut.
    std::size_t cut = std::string::npos;
    while (cut == std::string::npos || input.View().size() < PieceSize) {
        const ssize_t count = input.ReadMore(fd, PieceSize);
        if (count < 0) {
            return false;
        }
        if (count == 0) {
            endOfInput = true;
            break;
        }
        // Nothing after a byte 0 counts: stop reading there, or an endless input without line breaks (a
        // device, a binary file) would be read without end.
        const std::string_view fresh = input.View().substr(input.View().size() - static_cast<std::size_t>(count));
        if (const std::size_t zero = fresh.find('\0'); zero != std::string_view::npos) {
            input.Truncate(input.View().size() - fresh.size() + zero + 1);
            endOfInput = true;
            break;
        }
        cut = LastCut(input.View());
    }
    if (!endOfInput && cut != std::string::npos) {
        m_carry.assign(input.View().substr(cut));
        input.Truncate(cut);
    }
    return true;
}

RouteListConverter::Outcome RouteListConverter::Convert(int fd, const Writer& write) {
    m_carry.clear();
    bool typePending = false; // a way point went out without its type
    // Writes a converted piece; false when the writer failed.
    const auto writePiece = [&](Piece& piece) {
        if (piece.error) {
            std::rethrow_exception(std::exchange(piece.error, nullptr));
        }
        if (piece.hasWayPoints) {
            if ((typePending && !write(ItineraryTypeVia)) || !write(piece.output)) {
                return false;
            }
            typePending = true;
        }
        return true;
    };
    const auto finish = [&] {
        if (!typePending) {
            return Outcome::NoWayPoints;
        }
        return write(ItineraryTypeDestination) ? Outcome::Written : Outcome::WriteFailed;
    };

    bool endOfInput = false;
    if (!ReadPiece(fd, *m_pieces[0], endOfInput)) {
        return Outcome::ReadFailed;
    }
    if (endOfInput) {
        // Most route lists fit in one piece: no thread is worth starting for them.
        m_pieces[0]->ConvertCatching();
        return writePiece(*m_pieces[0]) ? finish() : Outcome::WriteFailed;
    }

    Pipeline pipeline(m_pieces, m_threads);
    pipeline.Filled(0);
    std::size_t filled = 1;
    std::size_t written = 0;
    while (written < filled) {
        // Keep the ring full while there is input; then write the oldest piece once it is converted.
        while (!endOfInput && filled - written < pipeline.Slots()) {
            if (!ReadPiece(fd, *m_pieces[filled % pipeline.Slots()], endOfInput)) {
                return Outcome::ReadFailed;
            }
            pipeline.Filled(filled++);
        }
        Piece& piece = pipeline.WaitConverted(written++);
        if (!writePiece(piece)) {
            return Outcome::WriteFailed;
        }
        if (piece.endsText) {
            break;
        }
    }
    return finish();
}

} // namespace kalmo
