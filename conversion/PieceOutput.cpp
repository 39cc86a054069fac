#include "conversion/PieceOutput.h"

#include <cerrno>

namespace kalmo {

bool PieceOutput::BeginPart() {
    // A device file is one file: a route split into parts has no place here.
    if (!m_pieces.empty() || !m_current.empty()) {
        errno = EINVAL;
        return false;
    }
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
        m_pieces.push_back(std::move(m_current));
        m_current.clear();
    }
    return true;
}

void PieceOutput::CutWholeLines() {
    const std::size_t end = m_current.rfind('\n') + 1; // 0 when the piece holds no line end yet
    if (end > 0) {
        m_pieces.emplace_back(m_current, 0, end);
        m_current.erase(0, end);
    }
}

} // namespace kalmo
