#pragma once

#include "conversion/RouteOutput.h"

#include <string>
#include <vector>

namespace kalmo {

// The files of a route held in memory, one per part, each as pieces of whole lines of about a megabyte, for a
// writer that hands the device one line per write: the text never has to grow into a larger copy of itself,
// so memory follows the files' own size.
class PieceOutput : public RouteOutput {
public:
    static constexpr std::size_t PieceSize = std::size_t{1} << 20;

    bool BeginPart() override;
    bool Write(std::string_view bytes) override;
    bool EndPart() override;

    // The first part's pieces, each ending with a line feed but perhaps the last; empty when nothing was
    // written.
    const std::vector<std::string>& Pieces() const;
    // Every part, in order.
    std::vector<std::vector<std::string>> TakeParts() { return std::move(m_parts); }

private:
    void CutWholeLines();

    std::vector<std::vector<std::string>> m_parts;
    std::string m_current;
};

} // namespace kalmo
