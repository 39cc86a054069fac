#include "conversion/RouteWriter.h"

#include <algorithm>
#include <utility>

namespace kalmo {

RouteWriter::RouteWriter(const WayPointFormat& format, RouteOutput& output, std::string routeName,
                         std::size_t maxPoints, OnLeftOut onLeftOut)
    : m_format(format), m_output(output), m_routeName(std::move(routeName)), m_maxPoints(maxPoints),
      m_onLeftOut(std::move(onLeftOut)) {}

bool RouteWriter::Start() {
    if (m_started) {
        return true;
    }
    m_started = true;
    return m_output.BeginPart() && m_output.Write(m_format.Header(m_routeName));
}

bool RouteWriter::NextPart() {
    std::string last = m_held;
    m_format.MarkLast(last);
    // A part after the first carries its number in its name: a navigator that keeps routes by their names
    // (a Garmin does) would otherwise keep only one of them.
    ++m_part;
    const std::string partName =
        m_routeName.empty() ? std::string() : m_routeName + " (" + std::to_string(m_part) + ")";
    if (!m_output.Write(last) || !m_output.Write(m_format.Trailer()) || !m_output.EndPart() ||
        !m_output.BeginPart() || !m_output.Write(m_format.Header(partName))) {
        return false;
    }
    m_inPart = 1;
    if (!WriteHeld()) {
        return false;
    }
    m_holding = false;
    return true;
}

bool RouteWriter::WriteHeld() {
    if (!m_markStarts || m_inPart != 1) {
        return m_output.Write(m_held);
    }
    std::string first = m_held;
    m_format.MarkFirst(first);
    return m_output.Write(first);
}

bool RouteWriter::Add(const ConvertedPiece& piece) {
    for (const LeftOutPoint& point : piece.leftOut) {
        ++m_leftOut;
        m_onLeftOut(m_lineBase + point.line + 1, point);
    }
    m_lineBase += piece.lines;
    m_written += piece.ends.size();
    // A route of which every way point is left out is no file: only a way point written begins one.
    if (piece.ends.empty()) {
        return true;
    }
    if (!Start()) {
        return false;
    }
    const std::string_view bytes = piece.bytes;
    const auto begin = [&piece](std::size_t point) { return point == 0 ? 0 : piece.ends[point - 1]; };
    const std::size_t count = piece.ends.size();
    for (std::size_t next = 0; next < count;) {
        // A way point follows the held one: if the part is full, the held one ends it.
        if (m_holding && m_maxPoints != 0 && m_inPart == m_maxPoints && !NextPart()) {
            return false;
        }
        if (m_holding && !WriteHeld()) {
            return false;
        }
        // A part's first way point is its start, where starts are marked: it goes out on its own, marked.
        if (m_markStarts && m_inPart == 0 && count - next > 1) {
            std::string first(bytes.substr(begin(next), piece.ends[next] - begin(next)));
            m_format.MarkFirst(first);
            if (!m_output.Write(first)) {
                return false;
            }
            m_inPart = 1;
            ++next;
        }
        // As many as the part still takes go out at once, but the newest is held: without parts only what the
        // mark of the last one may change, with parts or marked starts all of it, as it may begin the next
        // part or be the start too.
        const std::size_t room = m_maxPoints == 0 ? count : m_maxPoints - m_inPart;
        const std::size_t taken = std::min(room, count - next);
        const std::size_t newest = next + taken - 1;
        const std::size_t newestSize = piece.ends[newest] - begin(newest);
        const std::size_t held =
            m_maxPoints == 0 && !m_markStarts ? std::min(m_format.MarkedTail(), newestSize) : newestSize;
        const std::size_t heldStart = piece.ends[newest] - held;
        if (!m_output.Write(bytes.substr(begin(next), heldStart - begin(next)))) {
            return false;
        }
        m_held.assign(bytes.substr(heldStart, held));
        m_holding = true;
        m_inPart += taken;
        next += taken;
    }
    return true;
}

bool RouteWriter::Finish() {
    if (!m_started) {
        return true;
    }
    if (m_holding) {
        m_format.MarkLast(m_held);
        if (!m_output.Write(m_held)) {
            return false;
        }
        m_holding = false;
    }
    return m_output.Write(m_format.Trailer()) && m_output.EndPart();
}

} // namespace kalmo
