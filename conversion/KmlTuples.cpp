/*
 * Cuts KML coordinates text into tuples across the parts it arrives in, and reads a tuple into two
 * coordinates. Feed gathers non-blank bytes. A blank after a byte other than a comma marks the
 * tuple as ended, but the tuple is handed on only when a byte that is neither blank nor comma
 * follows, so "8.5 ,48.1" stays one tuple. Finish hands on what remains at the element's end and
 * resets the state for the next element.
 */
#include "conversion/KmlTuples.h"

#include "conversion/DecimalDegrees.h"

#include <vector>

namespace kalmo {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

bool KmlTuples::Feed(std::string_view part, std::size_t line, const Receive& receive) {
    for (const char c : part) {
        if (IsBlank(c)) {
            if (!m_tuple.empty() && m_tuple.back() != ',') {
                m_ended = true;
            }
        } else {
            if (m_ended && c != ',' && !Flush(receive)) {
                return false;
            }
            m_ended = false;
            if (m_tuple.empty()) {
                // A tuple's line is where its first byte stands, counted on by each line break
                // inside the part.
                m_line = line;
            }
            // Past the bound the tuple is malformed anyway; its beginning says which one it was.
            if (m_tuple.size() <= MaxTupleBytes) {
                m_tuple.push_back(c);
            }
        }
        if (c == '\n') {
            ++line;
        }
    }
    return true;
}

bool KmlTuples::Finish(const Receive& receive) {
    const bool received = m_tuple.empty() || Flush(receive);
    m_tuple.clear();
    m_ended = false;
    return received;
}

bool KmlTuples::Flush(const Receive& receive) {
    const bool received = receive(m_tuple, m_line);
    // Cleared even when the receiver refuses it.
    m_tuple.clear();
    m_ended = false;
    return received;
}

bool ReadKmlTuple(std::string_view tuple, bool blankSeparated, std::int32_t& latitude,
                  std::int32_t& longitude, std::string& why) {
    // Up to four fields: a fourth makes it no tuple.
    std::vector<std::string_view> fields;
    if (blankSeparated) {
        // The loop stops at four fields, so "1,2,3,4,5" is refused just as "1,2,3,4" is.
        for (std::size_t i = 0; fields.size() <= 3;) {
            while (i < tuple.size() && IsBlank(tuple[i])) {
                ++i;
            }
            if (i == tuple.size()) {
                break;
            }
            const std::size_t begin = i;
            while (i < tuple.size() && !IsBlank(tuple[i])) {
                ++i;
            }
            fields.push_back(tuple.substr(begin, i - begin));
        }
    } else {
        for (std::size_t begin = 0; fields.size() <= 3;) {
            const std::size_t comma = tuple.find(',', begin);
            // Empty fields count: "8.5,48.1," gives three fields, the last one empty.
            fields.push_back(tuple.substr(begin, comma - begin));
            if (comma == std::string_view::npos) {
                break;
            }
            begin = comma + 1;
        }
    }
    if (fields.size() < 2 || fields.size() > 3) {
        why = std::string(blankSeparated ? "keine Koordinate der Form „Länge Breite Höhe“"
                                         : "keine Koordinate der Form „Länge,Breite[,Höhe]“") +
              ": " + QuotedForMessage(tuple);
        return false;
    }
    // The first field is the longitude and the second the latitude; an altitude is not read.
    return ReadCoordinates(fields[1], fields[0], latitude, longitude, why);
}

} // namespace kalmo
