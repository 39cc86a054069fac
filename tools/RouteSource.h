#pragma once

#include "tools/ReadBuffer.h"

#include <cstddef>
#include <memory>
#include <string_view>

namespace kalmo {

// A piece of a route list: whole lines (the last one may lack its break at the end of the text).
struct SourcePiece {
    std::string_view text;
    std::size_t offset = 0; // where text begins in the route list
    bool last = false;      // nothing follows: the text ends, or a byte 0 in this piece ends it
    ReadBuffer buffer;      // holds text when it was read rather than mapped
};

// The text of one route list, handed out in pieces of about PieceSize bytes, cut after line breaks (never
// between the CR and the LF of a pair); a line longer than a piece is a piece of its own. The text is either
// read, each piece into a buffer of its own, or mapped into memory, the pieces pointing into it.
class RouteSource {
public:
    // Small enough that the buffers of all threads stay in the processor's cache and few pages of memory are
    // ever touched (a fresh page costs microseconds where the system runs under a hypervisor).
    static constexpr std::size_t PieceSize = std::size_t{128} << 10;

    // The route list open at fd (which stays the caller's), as kalmo-itn reads it: read, whatever the file.
    // Mapping a regular file saves the kernel's copy into the program, but every page mapped afresh costs
    // more than its copy where this was measured (bench/README.md, a machine under a hypervisor): the
    // converter took 76 ms on a 64 MB file mapped, 33 ms read.
    static std::unique_ptr<RouteSource> Open(int fd);
    // The route list open at fd, read.
    static std::unique_ptr<RouteSource> Read(int fd);
    // The regular file open at fd, mapped; null when it cannot be (MappedFile::Map).
    static std::unique_ptr<RouteSource> Map(int fd);

    virtual ~RouteSource() = default;

    // The next piece. False, with errno set, when reading failed. One thread at a time.
    virtual bool Next(SourcePiece& piece) = 0;

    // The piece's text is done with. Any thread, any order.
    virtual void Done(const SourcePiece&) {}

    // Whether the text up to its first byte 0 is well-formed UTF-8. Call before the first Next: a read text
    // is read ahead as far as it takes to tell (the whole of it, when it is UTF-8) and handed out from
    // memory.
    virtual bool IsUtf8() = 0;

    // True when what was handed out cannot be trusted after all (MappedFile::Damaged).
    virtual bool Damaged() const { return false; }
};

} // namespace kalmo
