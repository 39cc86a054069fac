/*
 * Route list lines that pass as way points are parsed and turned into itinerary lines:
 * AppendWayPointFields writes the coordinates and name, and a type ending closes each line.
 * BuildItinerary gives every line the via type, then swaps the last line's ending for the
 * destination type; both endings have the same length.
 */
#include "conversion/ItineraryBuilder.h"

#include "conversion/CoordinateConversion.h"
#include "conversion/RouteLineParser.h"
#include "conversion/WayPointScanner.h"

#include <algorithm>
#include <cstring>

namespace kalmo {
namespace {

constexpr std::string_view TypeVia = ItineraryTypeVia;
constexpr std::string_view TypeDestination = ItineraryTypeDestination;

} // namespace

// The fields are put together on the stack and appended at once: a route list has millions of lines.
void AppendWayPointFields(const RouteLineView& parsed, std::string& out) {
    // Both coordinates (the second with the room it may write past itself), three "|", and "-".
    constexpr std::size_t FixedPart = MaxCoordinateTextLength + CoordinateBufferSize + 4;
    // Holds both coordinates, the bars and a name of up to 256 minus FixedPart bytes; a longer
    // name takes the first branch, so the writes below stay within the buffer.
    char small[256];
    if (parsed.Name.size() + FixedPart > sizeof small) {
        // A long name goes to out directly, in the runs between its "|": a name may be megabytes long.
        char* p = small;
        p += FormatCoordinate(parsed.First, p);
        *p++ = '|';
        p += FormatCoordinate(parsed.Second, p);
        *p++ = '|';
        // The coordinates are flushed first, then the name follows in the runs between its bars.
        out.append(small, static_cast<std::size_t>(p - small));
        const std::size_t nameStart = out.size();
        for (std::string_view rest = parsed.Name; !rest.empty();) {
            const std::size_t bar = std::min(rest.find('|'), rest.size());
            out.append(rest.substr(0, bar));
            // The min keeps a last run without a bar from removing past the end: "a|b" appends
            // "a", removes 2 bytes, then appends "b" and removes 1.
            rest.remove_prefix(std::min(bar + 1, rest.size()));
        }
        // Nothing was appended, so the name held only bars.
        if (out.size() == nameStart) {
            out.push_back('-');
        }
        out.push_back('|');
        return;
    }
    char* const start = small;
    char* p = start;
    p += FormatCoordinate(parsed.First, p);
    *p++ = '|';
    p += FormatCoordinate(parsed.Second, p);
    *p++ = '|';
    char* const nameStart = p;
    // Without a bar the name is copied at once; otherwise each byte is written and the pointer
    // advances only past a non-bar, so the next byte overwrites a bar.
    if (std::memchr(parsed.Name.data(), '|', parsed.Name.size()) == nullptr) {
        p = std::copy(parsed.Name.begin(), parsed.Name.end(), p);
    } else {
        for (const char c : parsed.Name) {
            *p = c;
            p += c != '|';
        }
    }
    if (p == nameStart) {
        *p++ = '-';
    }
    *p++ = '|';
    out.append(start, static_cast<std::size_t>(p - start));
}

bool ParseWayPoint(std::string_view line, RouteLineView& wayPoint) {
    if (WayPointScanner::WordsOf(line) != WayPointScanner::WordBei) {
        return false;
    }
    wayPoint = ParseRouteLineView(line);
    return !wayPoint.Name.empty();
}

void BuildItinerary(const std::vector<std::string>& source, std::vector<std::string>& target) {
    // Only lines appended by this call are looked at, so a target that already holds lines keeps
    // them unchanged.
    const std::size_t first = target.size();
    std::string text;
    for (const std::string& line : source) {
        RouteLineView wayPoint;
        if (ParseWayPoint(line, wayPoint)) {
            text.clear();
            AppendWayPointFields(wayPoint, text);
            text.append(TypeVia);
            // The line is copied into target, and text is reused for the next way point.
            target.push_back(text);
        }
    }
    if (target.size() > first) {
        std::string& last = target.back();
        // Both endings are the same length, so only the one-digit type changes.
        last.replace(last.size() - TypeVia.size(), TypeVia.size(), TypeDestination);
    }
}

} // namespace kalmo
