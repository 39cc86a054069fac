#include "conversion/RouteListConverter.h"

#include "conversion/RouteSource.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace kalmo {

struct RouteListConverter::Piece {
    SourcePiece input;
    ConvertedPiece output;
    std::exception_ptr error; // no memory left on a worker: carried over to the calling thread

    // A fragment of a long line waits for its turn, when the fragments before it are done.
    void Convert(const WayPointFormat& format) {
        if (!RouteConversion::Independent(input)) {
            return;
        }
        try {
            format.Convert(input.text, output);
        } catch (...) {
            error = std::current_exception();
        }
    }
    bool Ends() const { return input.last || output.endsText; }
};

RouteListConverter::RouteListConverter(unsigned maxThreads) {
    const unsigned threads =
        std::clamp(std::thread::hardware_concurrency(), 1u, std::clamp(maxThreads, 1u, MaxThreads));
    for (unsigned i = 0; i < threads; ++i) {
        m_pieces.push_back(std::make_unique<Piece>());
    }
}

RouteListConverter::~RouteListConverter() = default;

RouteListConverter::Outcome RouteListConverter::Convert(int fd, WayPointFormat& format,
                                                        const Deliver& deliver) {
    RouteSource source(fd);
    return Convert(source, format, deliver);
}

RouteListConverter::Outcome RouteListConverter::Convert(RouteSource& source, WayPointFormat& format,
                                                        const Deliver& deliver) {
    if (m_pieces.size() == 1) {
        return ConvertRoute(source, format, deliver);
    }
    if (format.DecodesNames()) {
        format.SetTextIsUtf8(source.IsUtf8());
    }
    RouteConversion inOrder(format);
    // Hands a converted piece on; false when the receiver failed.
    const auto handOn = [&](Piece& piece) {
        if (piece.error) {
            std::rethrow_exception(std::exchange(piece.error, nullptr));
        }
        if (!RouteConversion::Independent(piece.input)) {
            inOrder.Convert(piece.input, piece.output);
        }
        return deliver(piece.output);
    };

    Piece& first = *m_pieces[0];
    if (!source.Next(first.input)) {
        return Outcome::ReadFailed;
    }
    if (first.input.last) {
        // Most route lists fit in one piece: no thread is worth starting for them.
        first.Convert(format);
        return handOn(first) ? Outcome::Done : Outcome::DeliverFailed;
    }

    // Each worker takes a piece (one worker at a time, in order), converts it while the others convert
    // theirs, and hands it on when all pieces before it are handed on. A read piece is converted on the
    // thread whose read has just brought it into that processor's cache.
    std::mutex takeLock;
    bool endOfInput = false;
    std::size_t takenCount = 1; // the first piece is taken already, for the first worker
    std::mutex handOnLock;
    std::condition_variable handOnTurn;
    std::size_t handedOnCount = 0;
    bool stopped = false; // the end was handed on, or a read or the receiver failed: no worker goes on
    Outcome failure = Outcome::Done;
    int failureError = 0;
    std::exception_ptr error;

    const auto stop = [&](Outcome outcome, int errorNumber) {
        std::lock_guard lock(handOnLock);
        if (!stopped) {
            stopped = true;
            failure = outcome;
            failureError = errorNumber;
        }
        handOnTurn.notify_all();
    };
    const auto work = [&](Piece& piece, bool holdsFirst) {
        try {
            std::size_t sequence = 0;
            for (bool takenAlready = holdsFirst;; takenAlready = false) {
                if (!takenAlready) {
                    std::lock_guard lock(takeLock);
                    if (endOfInput) {
                        return;
                    }
                    sequence = takenCount++;
                    if (!source.Next(piece.input)) {
                        endOfInput = true;
                        stop(Outcome::ReadFailed, errno);
                        return;
                    }
                    endOfInput = piece.input.last;
                }
                piece.Convert(format);
                {
                    std::unique_lock lock(handOnLock);
                    handOnTurn.wait(lock, [&] { return stopped || handedOnCount == sequence; });
                    if (stopped) {
                        return;
                    }
                }
                // Only the holder of the turn hands on; the lock hand-over orders its calls after the last
                // ones.
                if (!handOn(piece)) {
                    stop(Outcome::DeliverFailed, errno);
                    return;
                }
                if (piece.Ends()) {
                    stop(Outcome::Done, 0);
                    return;
                }
                std::lock_guard lock(handOnLock);
                ++handedOnCount;
                handOnTurn.notify_all();
            }
        } catch (...) {
            {
                std::lock_guard lock(handOnLock);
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
            // as they are taken, so the threads that did start, the calling one among them, do all the work.
        }
        work(first, true);
    }
    if (error) {
        std::rethrow_exception(error);
    }
    if (failure != Outcome::Done) {
        // The failing read or receiver may have been on another thread: its reason is handed on here.
        errno = failureError;
        return failure;
    }
    return Outcome::Done;
}

} // namespace kalmo
