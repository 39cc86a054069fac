/*
 * Held points and held paths are handed to a RouteSink once a parser knows they are carried, with
 * the sink checked after each call so that its first failure stops the delivery.
 */
#include "conversion/HeldPoints.h"

namespace kalmo {

void HeldPoints::Drop() {
    m_points = {};
    m_leftOut = {};
}

bool HeldPoints::DeliverAsRoute(RouteSink& sink, std::string_view name) const {
    sink.BeginRoute(name);
    if (sink.Failed()) {
        return false;
    }
    auto point = m_points.begin();
    auto note = m_leftOut.begin();
    while (point != m_points.end() || note != m_leftOut.end()) {
        if (note == m_leftOut.end() || (point != m_points.end() && point->line < note->line)) {
            sink.AddPoint(*point++);
        } else {
            sink.LeftOut(note->line, note->why);
            ++note;
        }
        if (sink.Failed()) {
            return false;
        }
    }
    sink.EndRoute();
    return !sink.Failed();
}

bool HeldPath::Deliver(RouteSink& sink) {
    for (const LeftOutNote& note : leftOut) {
        sink.LeftOut(note.line, note.why);
        if (sink.Failed()) {
            return false;
        }
    }
    if (!path.points.empty()) {
        // The path is moved out, so after this call the held path no longer holds its points.
        sink.AddPath(name, std::move(path));
    }
    return !sink.Failed();
}

} // namespace kalmo
