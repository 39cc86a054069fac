#pragma once

#include "conversion/RouteOutput.h"

#include <string>
#include <vector>

namespace kalmo {

// One file held in memory as pieces of whole lines of about a megabyte each, for a writer that hands the
// device one line per write: the text never has to grow into a larger copy of itself, so memory follows the
// file's own size.
class PieceOutput : public RouteOutput {
public:
    static constexpr std::size_t PieceSize = std::size_t{1} << 20;

    bool BeginPart() override;
    bool Write(std::string_view bytes) override;
    bool EndPart() override;

    // The pieces, each ending with a line feed but perhaps the last; empty when nothing was written.
    const std::vector<std::string>& Pieces() const { return m_pieces; }
    std::vector<std::string> TakePieces() { return std::move(m_pieces); }

private:
    void CutWholeLines();

    std::vector<std::string> m_pieces;
    std::string m_current;
};

} // namespace kalmo
