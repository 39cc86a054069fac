#pragma once

#include "conversion/ReadBuffer.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

namespace kalmo {

// A piece of a route list: whole lines (the last one may lack its break at the end of the text), or, for a
// line longer than a piece, a fragment of that one line.
struct SourcePiece {
    std::string_view text;
    std::size_t offset = 0; // where text begins in the route list
    bool last = false;      // nothing follows: the text ends, or a byte 0 in this piece ends it
    // A fragment: text begins inside a line that earlier pieces began (continued), or ends inside a line that
    // later pieces go on with (unfinished). It holds bytes of that one line only, and the last fragment ends
    // with the line's break (or at the end of the text).
    bool continued = false;
    bool unfinished = false;
    ReadBuffer buffer; // holds text

    bool Fragment() const { return continued || unfinished; }
};

// The text of one route list, read from a descriptor and handed out in pieces of at most PieceSize bytes:
// whole lines, cut after line breaks (never between the CR and the LF of a pair), and a line longer than a
// piece in fragments, so that memory never grows with the length of a line. A byte 0 ends the text: nothing
// behind it is read.
class RouteSource {
public:
    // Small enough that the buffers of all threads stay in the processor's cache and few pages of memory are
    // ever touched (a fresh page costs microseconds where the system runs under a hypervisor).
    static constexpr std::size_t PieceSize = std::size_t{128} << 10;

    // The route list open at fd, which stays the caller's.
    explicit RouteSource(int fd) : m_fd(fd) {}
    ~RouteSource();
    RouteSource(const RouteSource&) = delete;
    RouteSource& operator=(const RouteSource&) = delete;

    // The next piece. False, with errno set, when reading failed. One thread at a time.
    bool Next(SourcePiece& piece);

    // Whether the text up to its first byte 0 is well-formed UTF-8. Call before the first Next. A file is
    // read through once for the answer and then again from where it began; a pipe, which can be read once
    // only, is read ahead as far as it takes to tell (the whole of it, when it is UTF-8) into a temporary
    // file without a name, and handed out from there (from memory where no such file can be made).
    bool IsUtf8();

private:
    bool Read(SourcePiece& piece);
    // Reads more into input: what a pipe's read-ahead kept first, then the descriptor.
    ssize_t ReadMore(ReadBuffer& input, std::size_t count);
    bool IsUtf8FromPipe();

    int m_fd;
    std::string m_carry; // bytes read after the last cut of a piece
    std::size_t m_offset = 0;
    bool m_ended = false;
    bool m_inLongLine = false;       // the last piece was an unfinished fragment
    std::deque<SourcePiece> m_ahead; // read by IsUtf8, not handed out yet
    int m_aheadError = 0;
    int m_kept = -1;         // the temporary file that holds a pipe's read-ahead, read before the pipe
    bool m_pipeDone = false; // the read-ahead reached the pipe's end (or a byte 0)
};

// "Datei %s kann nicht geöffnet werden. %s", filled in: a route list that cannot be read.
std::string CannotOpenMessage(const std::string& path, int error);

} // namespace kalmo
