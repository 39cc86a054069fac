#include "conversion/ItineraryBuilder.h"

#include "conversion/CoordinateConversion.h"
#include "conversion/RouteLineParser.h"

namespace kalmo {
namespace {

constexpr std::string_view TypeVia = "0|\r\n";
constexpr std::string_view TypeDestination = "2|\r\n";

bool Contains(std::string_view line, std::string_view word) {
    return line.find(word) != std::string_view::npos;
}

void AppendCoordinate(std::string& out, std::int32_t value) {
    char text[MaxCoordinateTextLength];
    out.append(text, FormatCoordinate(value, text));
}

} // namespace

bool AppendWayPoint(std::string_view line, std::string& out) {
    // "bei" is the rarest of the tests to pass, so it goes first; the tests are independent of each other.
    if (!Contains(line, "bei") || Contains(line, "rechts") || Contains(line, "links") ||
        Contains(line, "geradeaus")) {
        return false;
    }
    const RouteLineView parsed = ParseRouteLineView(line);
    if (parsed.Name.empty()) {
        return false;
    }
    AppendCoordinate(out, parsed.First);
    out.push_back('|');
    AppendCoordinate(out, parsed.Second);
    out.push_back('|');
    const std::size_t nameStart = out.size();
    for (std::string_view rest = parsed.Name; !rest.empty();) {
        const std::size_t bar = rest.find('|');
        out.append(rest.substr(0, bar));
        rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
    }
    if (out.size() == nameStart) {
        out.push_back('-');
    }
    out.push_back('|');
    return true;
}

void BuildItinerary(const std::vector<std::string>& source, std::vector<std::string>& target) {
    const std::size_t first = target.size();
    std::string text;
    for (const std::string& line : source) {
        text.clear();
        if (AppendWayPoint(line, text)) {
            text.append(TypeVia);
            target.push_back(text);
        }
    }
    if (target.size() > first) {
        std::string& last = target.back();
        last.replace(last.size() - TypeVia.size(), TypeVia.size(), TypeDestination);
    }
}

void ItineraryStream::AddLine(std::string_view line) {
    m_next.clear();
    if (!AppendWayPoint(line, m_next)) {
        return;
    }
    if (m_hasPending) {
        m_out.append(m_pending);
        m_out.append(TypeVia);
    }
    m_pending.swap(m_next);
    m_hasPending = true;
    m_hasWayPoints = true;
}

void ItineraryStream::Finish() {
    if (m_hasPending) {
        m_out.append(m_pending);
        m_out.append(TypeDestination);
        m_hasPending = false;
    }
}

} // namespace kalmo
