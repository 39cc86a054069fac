#include "tools/RouteListConverter.h"

#include "conversion/ItineraryBuilder.h"
#include "conversion/RouteListLoader.h"
#include "platform/FileIo.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace kalmo {
namespace {

constexpr std::size_t PieceSize = 1 << 20;
constexpr unsigned MaxThreads = 4;

// Where a piece may end so that no line, and no CR LF pair, is cut: after the last LF, or after the last CR
// that is not the final byte (a final CR may be the first half of a CR LF). npos when there is no such place.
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
        endsText =
            !ForEachRouteLine(input.View(), [&stream](std::string_view line) { stream.AddLine(line); });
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

RouteListConverter::RouteListConverter()
    : m_threads(std::clamp(std::thread::hardware_concurrency(), 1u, MaxThreads)) {
    for (unsigned i = 0; i < m_threads; ++i) {
        m_pieces.push_back(std::make_unique<Piece>());
    }
}

RouteListConverter::~RouteListConverter() = default;

bool RouteListConverter::ReadPiece(int fd, Piece& piece, bool& endOfInput) {
    ReadBuffer& input = piece.input;
    input.Assign(m_carry);
    m_carry.clear();
    // Read until the piece holds a whole line at least, so that a line longer than a piece is not cut. Only
    // the bytes that a read brings are searched for a place to cut, and the last byte before them (a final CR
    // is no place to cut until the next byte is known): a line of many megabytes is searched once, not after
    // every read.
    std::size_t cut = std::string::npos;
    while (cut == std::string::npos || input.View().size() < PieceSize) {
        const std::size_t searchFrom = input.View().empty() ? 0 : input.View().size() - 1;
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
        const std::string_view fresh =
            input.View().substr(input.View().size() - static_cast<std::size_t>(count));
        if (const std::size_t zero = fresh.find('\0'); zero != std::string_view::npos) {
            input.Truncate(input.View().size() - fresh.size() + zero + 1);
            endOfInput = true;
            break;
        }
        if (const std::size_t found = LastCut(input.View().substr(searchFrom));
            found != std::string_view::npos) {
            cut = searchFrom + found;
        }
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
    if (endOfInput || m_pieces.size() == 1) {
        // Most route lists fit in one piece: no thread is worth starting for them.
        Piece& piece = *m_pieces[0];
        for (;;) {
            piece.ConvertCatching();
            if (!writePiece(piece)) {
                return Outcome::WriteFailed;
            }
            if (endOfInput || piece.endsText) {
                return finish();
            }
            if (!ReadPiece(fd, piece, endOfInput)) {
                return Outcome::ReadFailed;
            }
        }
    }

    // Each worker reads a piece (one worker at a time, in order), converts it while the others read and
    // convert theirs, and writes it when all pieces before it are written. A piece is converted on the thread
    // whose read has just brought it into that processor's cache.
    std::mutex readLock;
    std::size_t readCount = 1; // the first piece is read already, for the first worker
    std::mutex writeLock;
    std::condition_variable writeTurn;
    std::size_t writtenCount = 0;
    bool stopped = false; // the end was written, or a read or a write failed: no worker goes on
    Outcome failure = Outcome::Written;
    int failureError = 0;
    std::exception_ptr error;

    const auto stop = [&](Outcome outcome, int errorNumber) {
        std::lock_guard lock(writeLock);
        if (!stopped) {
            stopped = true;
            failure = outcome;
            failureError = errorNumber;
        }
        writeTurn.notify_all();
    };
    const auto work = [&](Piece& piece, bool holdsFirst) {
        try {
            std::size_t sequence = 0;
            for (bool first = holdsFirst;; first = false) {
                if (!first) {
                    std::lock_guard lock(readLock);
                    if (endOfInput) {
                        return;
                    }
                    sequence = readCount++;
                    if (!ReadPiece(fd, piece, endOfInput)) {
                        endOfInput = true;
                        stop(Outcome::ReadFailed, errno);
                        return;
                    }
                }
                piece.ConvertCatching();
                {
                    std::unique_lock lock(writeLock);
                    writeTurn.wait(lock, [&] { return stopped || writtenCount == sequence; });
                    if (stopped) {
                        return;
                    }
                }
                // Only the holder of the turn writes; the lock hand-over orders its writes after the last
                // ones.
                const bool written = writePiece(piece);
                if (!written) {
                    stop(Outcome::WriteFailed, errno);
                    return;
                }
                if (piece.endsText) {
                    stop(Outcome::Written, 0);
                    return;
                }
                std::lock_guard lock(writeLock);
                ++writtenCount;
                writeTurn.notify_all();
            }
        } catch (...) {
            {
                std::lock_guard lock(writeLock);
                if (!error) {
                    error = std::current_exception();
                }
            }
            stop(Outcome::ReadFailed, ENOMEM);
        }
    };
    {
        std::vector<std::jthread> workers;
        try {
            workers.reserve(m_pieces.size() - 1);
            for (std::size_t i = 1; i < m_pieces.size(); ++i) {
                workers.emplace_back(work, std::ref(*m_pieces[i]), false);
            }
        } catch (const std::exception&) {
            // No more threads to be had (a process limit, no memory for a stack): the pieces are handed out
            // as they are read, so the threads that did start, the calling one among them, do all the work.
        }
        work(*m_pieces[0], true);
    }
    if (error) {
        std::rethrow_exception(error);
    }
    if (failure != Outcome::Written) {
        // The failing read or write may have happened on another thread: its reason is handed on here.
        errno = failureError;
        return failure;
    }
    return finish();
}

} // namespace kalmo
