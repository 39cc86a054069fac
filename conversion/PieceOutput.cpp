/*
 * Gathers written bytes in m_current and, each time it reaches PieceSize, moves everything up to
 * its last line feed into the current part as one piece; EndPart stores whatever remains.
 * BeginPart must come before any Write, since cutting relies on m_parts.back().
 */
#include "conversion/PieceOutput.h"

namespace kalmo {

bool PieceOutput::BeginPart() {
    m_parts.emplace_back();
    m_current.clear();
    return true;
}

bool PieceOutput::Write(std::string_view bytes) {
    m_current.append(bytes);
    if (m_current.size() >= PieceSize) {
        CutWholeLines();
    }
    return true;
}

bool PieceOutput::EndPart() {
    if (!m_current.empty()) {
        m_parts.back().push_back(std::move(m_current));
        m_current.clear();
    }
    return true;
}

const std::vector<std::string>& PieceOutput::Pieces() const {
    static const std::vector<std::string> none;
    return m_parts.empty() ? none : m_parts.front();
}

void PieceOutput::CutWholeLines() {
    const std::size_t end = m_current.rfind('\n') + 1; // 0 when the piece holds no line end yet
    if (end > 0) {
        m_parts.back().emplace_back(m_current, 0, end);
        m_current.erase(0, end);
    }
}

} // namespace kalmo
